// Lookup side of the principal-class registry, for the extension main loop.
#pragma once

#include <QuickLookThumbnailing/QuickLookThumbnailing.h>

namespace corvel::quicklook {

// The factory registered under className, or null.
QLThumbnailProviderFactory principalClassFactory(const char* className);

}  // namespace corvel::quicklook
