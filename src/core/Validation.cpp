#include "SysexCodec.h"
