#include "MidiPortBackend.h"
