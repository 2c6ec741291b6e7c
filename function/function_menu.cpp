// The FUNCTION menu.
#include "function/function_menu.h"

FunctionMenuState functionMenuState;

void resetFunctionMenu() { functionMenuState = FunctionMenuState{}; }

int functionMenu(int) { return -1; }
