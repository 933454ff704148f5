#pragma once

// Every class of the tab host's pages, for the code that builds the host and looks pages up.

#include "app/MainContent.h"
#include "bluetooth/BluetoothClass.h"
#include "maintenance/TovaClass.h"
#include "online/WebBrowserClass.h"
#include "panels/AssignmentsClass.h"
#include "panels/MiscClass.h"
#include "panels/SensitivityClass.h"
#include "panels/TimingClass.h"
#include "panels/VelocityCurvesClass.h"
