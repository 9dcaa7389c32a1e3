// Widening a drawn document's view to hold everything it draws.
#pragma once

#include <quillmap/vocabulary.hpp>

namespace quillmap {

// Widens the inspection's view box (and the background rect, which starts at the view box's
// corner) to hold the map's extent and the document's margin of 8 units around it, so that
// nothing drawn is cut off. Each edge moves out only, and to a whole hundredth outside the
// extent, so the numbers written are exactly those of the map's view box afterwards. The
// `clipped` warnings go: the widened view holds every part.
void fit(Inspection& inspection);

// What fit does to the warnings alone, for an inspection that has no document.
void fit_warnings(Inspection& inspection);

}  // namespace quillmap
