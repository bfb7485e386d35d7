#!/usr/bin/python3
"""An FTP or FTPS server for the tests, on 127.0.0.1, serving one folder to one user.

--list-only hides MLST/MLSD, so clients list with LIST (the Unix listing form).
--cert makes it FTPS (explicit TLS, AUTH TLS), PEM with key and certificate chain.
--ready is written once the server listens.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--cert")
    p.add_argument("--list-only", action="store_true")
    p.add_argument("--ready")
    a = p.parse_args()
    logging.basicConfig(level=logging.DEBUG, stream=sys.stdout)

    base = FTPHandler
    if a.cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class Handler(base):
        pass

    if a.cert:
        Handler.certfile = a.cert
        Handler.keyfile = a.cert
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    if a.list_only:
        Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k not in ("MLST", "MLSD")}
    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.root, perm="elr")
    Handler.authorizer = auth
    Handler.passive_ports = None
    server = FTPServer(("127.0.0.1", a.port), Handler)
    if a.ready:
        with open(a.ready, "w") as f:
            f.write("ready\n")
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
