#!/usr/bin/env python3
"""Frames a second of two headless tavrix programs joined by the link cable
through a relay on 127.0.0.1 that holds every byte for a delay each way.

    python3 bench/link_delay.py build/tavrix [one-way-ms ...]

Each figure: both programs run the demo cartridge (or, with ROMS=LISTENER,JOINER,
those two images) for FRAMES (default 300) frames; the relay forwards the bytes of each direction `delay` ms after they
came. The programs are ended by their process ids if they overrun.
"""
import asyncio
import os
import re
import socket
import sys
import tempfile


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def send(writer, data):
    # Held bytes whose receiver has gone are dropped.
    if not writer.is_closing():
        writer.write(data)


async def pump(reader, writer, delay):
    loop = asyncio.get_running_loop()
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            loop.call_later(delay, send, writer, data)
    except (asyncio.CancelledError, ConnectionError):
        pass
    finally:
        try:
            await asyncio.sleep(delay)  # what is still held goes out first
        except asyncio.CancelledError:
            pass
        writer.close()


async def run(program, delay_ms, frames):
    listen_port, relay_port = free_port(), free_port()
    folder = tempfile.mkdtemp(prefix="tavrix_link_delay_")
    roms = os.environ.get("ROMS", "").split(",") if os.environ.get("ROMS") else None
    def start(name, link):
        env = dict(os.environ, XDG_DATA_HOME=f"{folder}/{name}", XDG_CONFIG_HOME=f"{folder}/{name}")
        game = [roms[0] if name == "a" else roms[1]] if roms else ["--demo"]
        return asyncio.create_subprocess_exec(
            program, "--headless", *game, "--frames", str(frames), "--stats", *link,
            env=env, stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.DEVNULL)
    listener = await start("a", ["--link-listen", f"127.0.0.1:{listen_port}"])
    await asyncio.sleep(0.3)

    async def relay(client_reader, client_writer):
        up_reader, up_writer = await asyncio.open_connection("127.0.0.1", listen_port)
        try:
            await asyncio.gather(pump(client_reader, up_writer, delay_ms / 1000),
                                 pump(up_reader, client_writer, delay_ms / 1000))
        except asyncio.CancelledError:
            pass  # the run is over: the loop ends the relay's pumps

    server = await asyncio.start_server(relay, "127.0.0.1", relay_port)
    joiner = await start("b", ["--link-connect", f"127.0.0.1:{relay_port}"])
    results = []
    for p in (listener, joiner):
        try:
            out, _ = await asyncio.wait_for(p.communicate(), timeout=120)
            found = re.search(rb"fps=([0-9.]+)", out)
            results.append(float(found.group(1)) if found else None)
        except asyncio.TimeoutError:
            p.kill()
            await p.wait()
            results.append(None)
    server.close()
    return results


def main():
    program = sys.argv[1]
    delays = [float(d) for d in sys.argv[2:]] or [0, 1, 15]
    frames = int(os.environ.get("FRAMES", "300"))
    for d in delays:
        a, b = asyncio.run(run(program, d, frames))
        print(f"one-way delay {d:g} ms (round trip {2 * d:g} ms): fps {a} / {b}")


if __name__ == "__main__":
    main()
