#include "app/shell/Badge.h"
