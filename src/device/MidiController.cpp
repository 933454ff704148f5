#include "MidiController.h"
