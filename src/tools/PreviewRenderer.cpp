#include "tools/PreviewRenderer.h"

namespace tallyglass::PreviewRenderer {

bool runIfRequested(int, char**) { return false; }

}  // namespace tallyglass::PreviewRenderer
