// A form-resource table without TFORM1: the program built with it cannot
// create its main window, which is how the start-up failure is tested.
#include "form/form_resources.h"

namespace dentaku::app {

FormLoader FindFormResource(std::string_view) { return nullptr; }

} // namespace dentaku::app
