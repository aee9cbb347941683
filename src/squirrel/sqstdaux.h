// The error handlers that report compile and run-time errors through the print function.
#pragma once

#include "squirrel/squirrel.h"

void sqstd_seterrorhandlers(HSQUIRRELVM v);
void sqstd_printcallstack(HSQUIRRELVM v);
