#pragma once
// A lower module reaching up: the check must report this.
#include "high/high.h"
