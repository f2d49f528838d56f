#!/usr/bin/env python3
"""An HTTPS front for the analytics test server, on 127.0.0.1 only.

    tls_front.py FOLDER BACKEND_PORT

Makes a private certificate authority (FOLDER/ca.pem) and a certificate for the address
127.0.0.1 (and no host name) signed by it, listens with TLS on a free loopback port and
passes the decrypted bytes of every connection to 127.0.0.1:BACKEND_PORT and its answers
back. A client that does not accept the certificate never gets past the handshake, so the
server behind hears nothing of it. Writes the port to FOLDER/port, then "ready" on standard
error; ends when standard input closes.
"""

import os
import select
import socket
import ssl
import subprocess
import sys
import threading

AUTHORITY_CONFIG = """[req]
distinguished_name = name
x509_extensions = authority
prompt = no
[name]
CN = Pigmora Test Authority
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
"""

SERVER_EXTENSIONS = """basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder):
    def at(name):
        return os.path.join(folder, name)

    with open(at("authority.cnf"), "w") as config:
        config.write(AUTHORITY_CONFIG)
    with open(at("server.ext"), "w") as extensions:
        extensions.write(SERVER_EXTENSIONS)
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-config", at("authority.cnf"), "-days", "2",
            "-keyout", at("ca.key"), "-out", at("ca.pem"))
    openssl("req", "-new", *curve, "-subj", "/CN=127.0.0.1", "-keyout", at("server.key"), "-out", at("server.csr"))
    openssl("x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
            "-set_serial", "2", "-days", "2", "-extfile", at("server.ext"), "-out", at("server.pem"))
    return at("server.pem"), at("server.key")


def relay(tls, backend):
    """Passes bytes both ways until either side closes."""
    while True:
        ready = [tls] if tls.pending() else select.select([tls, backend], [], [])[0]
        for source in ready:
            target = backend if source is tls else tls
            try:
                data = source.recv(65536)
                if not data:
                    return
                target.sendall(data)
            except (ssl.SSLError, OSError):
                return


def serve(connection, context, backend_port):
    connection.settimeout(30)
    try:
        tls = context.wrap_socket(connection, server_side=True)
    except (ssl.SSLError, OSError):
        connection.close()
        return
    tls.settimeout(None)
    try:
        backend = socket.create_connection(("127.0.0.1", backend_port))
    except OSError:
        tls.close()
        return
    with tls, backend:
        relay(tls, backend)


def main():
    folder, backend_port = sys.argv[1], int(sys.argv[2])
    certificate, key = make_certificates(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    listener = socket.create_server(("127.0.0.1", 0))

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection, context, backend_port), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    with open(os.path.join(folder, "port"), "w") as port:
        port.write(str(listener.getsockname()[1]))
    print("ready", file=sys.stderr, flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
