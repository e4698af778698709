#include "fixer/files.h"
