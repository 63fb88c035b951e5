#include "zeb/core.h"
