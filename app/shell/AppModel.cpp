#include "app/shell/AppModel.h"
