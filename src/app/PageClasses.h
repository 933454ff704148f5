#pragma once

// Every class of the tab host's pages, for the code that builds the host and looks pages up.

#include "AssignmentsClass.h"
#include "BluetoothClass.h"
#include "MainContent.h"
#include "MiscClass.h"
#include "SensitivityClass.h"
#include "TimingClass.h"
#include "TovaClass.h"
#include "VelocityCurvesClass.h"
#include "WebBrowserClass.h"
