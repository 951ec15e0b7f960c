/*
 * Defines the clipboard element's virtual destructor out of line.
 */
#include "cameras/ObjectKeyDataElementCamera.h"

ObjectKeyDataElementCamera::~ObjectKeyDataElementCamera() = default;
