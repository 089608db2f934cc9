"""The editor's answer times, as the page meets them: `rgbcurves serve` on a picture, then
the median of ROUNDS bare preview requests and of ROUNDS rounds of a curve drag (the curves'
evaluation and the preview asked for at once, on two kept-alive connections, with a
browser's Accept-Encoding), each round with a new look. Prints one line of both figures.

    preview_latency.py RGBCURVES PICTURE [WIDTH] [ROUNDS]
"""

import http.client
import json
import re
import statistics
import subprocess
import sys
import threading
import time
import urllib.request


def main():
    cli, picture = sys.argv[1], sys.argv[2]
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 960
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    server = subprocess.Popen([cli, "serve", picture], stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        port = int(url.rstrip("/").rsplit(":", 1)[1])
        with urllib.request.urlopen(url) as r:
            token = re.search(rb'name="editor-token" content="([0-9a-f]+)"', r.read()).group(1)
        headers = {"X-Editor-Token": token.decode(), "Content-Type": "text/plain",
                   "Accept-Encoding": "gzip, deflate, br"}
        preview = "/api/preview?width=%d&graded=1&frame=0" % width

        def look(i):
            red = [[0, 0], [128, 128 + i % 60], [255, 255]]
            return json.dumps({"version": 1, "curves": {"red": red}})

        def ask(connection, path, body):
            connection.request("POST", path, body=body, headers=headers)
            response = connection.getresponse()
            response.read()
            if response.status != 200:
                raise SystemExit("%s: HTTP %d" % (path, response.status))

        a = http.client.HTTPConnection("127.0.0.1", port)
        b = http.client.HTTPConnection("127.0.0.1", port)
        ask(a, preview, look(0))  # the first preview scales the source
        bare, drag = [], []
        for i in range(rounds):
            start = time.perf_counter()
            ask(a, preview, look(i + 1))
            bare.append(time.perf_counter() - start)
        for i in range(rounds):
            start = time.perf_counter()
            evaluation = threading.Thread(target=ask, args=(b, "/api/evaluate", look(i)))
            evaluation.start()
            ask(a, preview, look(i))
            evaluation.join()
            drag.append(time.perf_counter() - start)
        print("bare preview %.1f ms, drag round %.1f ms"
              % (1e3 * statistics.median(bare), 1e3 * statistics.median(drag)))
    finally:
        server.terminate()
        server.wait(timeout=30)


if __name__ == "__main__":
    main()
