/*
 * Constructs the panel widget, storing the model reference and the static-layout flag.
 */
#include "ui/MenuBarContentView.h"

#include "app/AppModel.h"

namespace tallyglass {

MenuBarContentView::MenuBarContentView(AppModel& model, bool usesStaticLayout, QWidget* parent)
    : QWidget(parent), model_(model), usesStaticLayout_(usesStaticLayout) {
    // Pins the width to the 400 constant, so layouts cannot stretch it.
    setFixedWidth(width);
}

MenuBarContentView::~MenuBarContentView() = default;

}  // namespace tallyglass
