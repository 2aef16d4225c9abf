// The form descriptions stored with the program, found by resource name.
#pragma once

#include <string_view>

class QWidget;

namespace dentaku::app {

// Creates a description's controls on the form and applies its settings.
using FormLoader = void (*)(QWidget* form);

// The loader of the description named `name` (e.g. "TFORM1"), or nullptr
// when the program holds none of that name.
FormLoader FindFormResource(std::string_view name);

} // namespace dentaku::app
