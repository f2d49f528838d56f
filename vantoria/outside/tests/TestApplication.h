// The one application object of a test process, made on first use and kept until exit.
#pragma once

#include <CorvelQt/QCustomApplication.h>

#include <memory>

inline QCustomApplication& testApplication() {
    static int argc = 1;
    static char name[] = "outside-tests";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QCustomApplication> application =
        std::make_unique<QCustomApplication>(argc, argv, QCustomApplication::kTierStandard, false);
    return *application;
}
