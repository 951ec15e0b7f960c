/*
 * Registers the node class and ties its two member atoms to `index` and `shown`.
 */
#include "ui/tests/ByteTestNode.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CByteTestNode, CDataObject, "Byte Test Node", 0, "");
POM_MEMBER(CByteTestNode, Index, index, 0);
POM_MEMBER(CByteTestNode, Shown, shown, 0);
