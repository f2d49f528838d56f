// Checks of the machine the application runs on: whether its graphics processor offers the
// OpenGL the viewports need, and an identifier of the installation that does not reveal the
// machine's own.
#pragma once

#include <QString>

class QVersionCheck {
public:
    // GPU types the check reports.
    enum GpuType : int { kGpuNone = 0, kGpuIntel = 1, kGpuAMD = 2, kGpuNVIDIA = 3, kGpuApple = 4, kGpuOther = 5,
                         kGpuSoftware = 6 };

    // True when an OpenGL 3.3 core context can be made current; gpuType then receives the
    // kind of processor behind it and is left alone otherwise. The environment variable
    // CORVELQT_GPU_CHECK=fail or =pass decides the answer without asking OpenGL.
    static bool getAndCheckGPU(int& gpuType);
    // SHA-256 (hex) of the machine identifier followed by the library's salt.
    static QString getHashedSaltedMachineID();
};
