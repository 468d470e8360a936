// Loading a form's components and property values from its form definition.
#pragma once

#include <string>

#include "vcl/classes.h"

// Reads a form definition in the text form format into Root (a form already
// constructed), creating its components. Raises EReadError with a clear
// message on any fault.
//
// Component classes are found through the declared classes of Root's
// published fields, and among the standard TLabel, TMainMenu and TMenuItem.
// Every created component is owned by Root. Values are set through the
// published property tables; events are bound to Root's published methods by
// name; references to components are resolved once the whole text is read.
// Loaded() then runs on each created component in reading order, Root last.
void ReadFormDefinition(TComponent* Root, const std::string& ResourceName, const std::string& Text);
