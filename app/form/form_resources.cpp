/*
 * Finds the function that builds a form's controls by searching a table of names.
 */
#include "form_resources.h"

#include "ui_TFORM1.h"

namespace dentaku::app {

namespace {

void LoadTFORM1(QWidget* form) {
    Ui::TFORM1 description;
    description.setupUi(form);
}

struct FormResource {
    std::string_view name;
    FormLoader load;
};

constexpr FormResource kFormResources[] = {
    {"TFORM1", &LoadTFORM1},
};

} // namespace

FormLoader FindFormResource(std::string_view name) {
    for (const FormResource& resource : kFormResources) {
        // The comparison is case-sensitive, so TForm capitalises the class name before asking.
        if (resource.name == name) return resource.load;
    }
    return nullptr;
}

} // namespace dentaku::app
