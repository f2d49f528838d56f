// An HTTPS front on 127.0.0.1 for an AnalyticsServer (tls_front.py): it makes a private
// certificate authority and a certificate for 127.0.0.1 signed by it, and passes each
// connection that gets through the handshake to the server behind.
#pragma once

#include "TestSupport/ChildProcess.h"
#include "TestSupport/ScratchFolder.h"

#include <memory>
#include <stdexcept>
#include <string>

class TlsFront {
public:
    explicit TlsFront(int backendPort) {
        m_process = std::make_unique<testsupport::Process>(
            std::vector<std::string>{TLS_FRONT_PYTHON, TLS_FRONT_SCRIPT, m_folder.path().string(),
                                     std::to_string(backendPort)},
            testsupport::currentEnvironment());
        if (!m_process->waitForError("ready")) {
            throw std::runtime_error("the TLS front did not start");
        }
        m_port = std::stoi(testsupport::readFile(m_folder.at("port")));
    }

    int port() const { return m_port; }
    // Names the certificate's address, as a client must to accept it.
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    // The authority's certificate (PEM): the one file a client must trust.
    std::string authority() const { return m_folder.at("ca.pem"); }

private:
    const testsupport::ScratchFolder m_folder{"tls-front"};
    // Killed with the front's end.
    std::unique_ptr<testsupport::Process> m_process;
    int m_port = 0;
};
