/*
 * Gives the abstract command base its out-of-line virtual destructor.
 */
#include "app/actions/UserAction.h"

CUserAction::~CUserAction() = default;
