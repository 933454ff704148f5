/*
 * Entry point: JUCE's macro creates and runs the TovaPlusApplication instance.
 */
#include "app/TovaPlusApplication.h"

START_JUCE_APPLICATION(tova::TovaPlusApplication)
