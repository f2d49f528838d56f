/*
 * Hands the process to NSExtensionMain and returns its exit status.
 */
#include <QuickLookThumbnailing/QuickLookThumbnailing.h>

int main(int argc, char* argv[]) {
    return NSExtensionMain(argc, argv);
}
