"""An X display in front of a real one that closes the first connections at once, as an X server
does with the connections that arrive while it resets; later connections are passed through.
Usage: dropping_display.py REAL_DISPLAY_NUMBER DROPS NUMBER_FILE"""
import socket
import sys
import threading

real, drops, number_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]

listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
for number in range(600, 1000):
    try:
        listener.bind("\0/tmp/.X11-unix/X%d" % number)
        break
    except OSError:
        continue
listener.listen(64)
with open(number_file, "w") as f:
    f.write("%d\n" % number)


def pump(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


while True:
    client, _ = listener.accept()
    if drops > 0:
        drops -= 1
        client.close()
        continue
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect("\0/tmp/.X11-unix/X%d" % real)
    threading.Thread(target=pump, args=(client, server), daemon=True).start()
    threading.Thread(target=pump, args=(server, client), daemon=True).start()
