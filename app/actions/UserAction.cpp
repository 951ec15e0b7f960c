#include "app/UserAction.h"

CUserAction::~CUserAction() = default;
