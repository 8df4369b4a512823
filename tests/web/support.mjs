// What the browser tests stand on: the site served on 127.0.0.1, Debian's Chromium driven
// headless, the canvas read back, and the frames it must show, as the Linux build decodes them.
import { createServer } from "node:http";
import { readFileSync, statSync } from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

export const kCaption =
    "VELMORAN Quandelmirot         Use: SpaceBar . / , + - *  mouse , .      ESC to Quit";
export const kFrameCount = 28;
// Generous for what must merely happen once the page runs: only a hang misses it.
export const kDeadline = 20000;
// The frame shown at the start pace, a second, must have changed within this.
export const kStopped = 1200;

export function ring(i) {
    return ((i % kFrameCount) + kFrameCount) % kFrameCount;
}

const kTypes = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".png": "image/png",
};

// The site's folder served on 127.0.0.1 at a free port, as any static host would serve it, but
// for the paths in `withheld`, as if they had not been put there. Every request is kept, so
// that a test can tell that the page asked for nothing else.
export async function serveSite(folder, withheld = []) {
    const requests = [];
    const server = createServer((request, response) => {
        const url = new URL(request.url, "http://127.0.0.1");
        requests.push(url.pathname);
        const name = url.pathname === "/" ? "index.html" : url.pathname.slice(1);
        const file = path.join(folder, name);
        let body;
        try {
            if (name.includes("..") || withheld.includes(url.pathname) || !statSync(file).isFile()) {
                throw new Error("no file");
            }
            body = readFileSync(file);
        } catch {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            "Content-Type": kTypes[path.extname(name)] ?? "application/octet-stream",
            "Cache-Control": "no-store",
        });
        response.end(body);
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return {
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

// Debian's Chromium, headless, as root may run it, and none of its calls home. Playwright gives
// it a fresh profile folder of its own (--user-data-dir) and removes it at the end.
export async function launchChromium() {
    return chromium.launch({
        executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        args: [
            "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
        ],
    });
}

// Keeps what a page says on its console and the requests it makes.
export function watchPage(page) {
    const seen = { errors: [], requests: [] };
    page.on("console", (message) => {
        if (message.type() === "error") seen.errors.push(message.text());
    });
    page.on("pageerror", (error) => seen.errors.push(String(error)));
    page.on("request", (request) => seen.requests.push(request.url()));
    return seen;
}

// The canvas's backing store as it is now: its size and its pixels, RGB.
export async function canvasPixels(page) {
    const shot = await page.evaluate(() => {
        const canvas = document.getElementById("canvas");
        if (canvas.width === 0 || canvas.height === 0) {
            return { width: canvas.width, height: canvas.height, rgb: "" };
        }
        const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = new Uint8Array((rgba.length / 4) * 3);
        for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
            rgb[j] = rgba[i];
            rgb[j + 1] = rgba[i + 1];
            rgb[j + 2] = rgba[i + 2];
        }
        let text = "";
        for (let i = 0; i < rgb.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
        }
        return { width: canvas.width, height: canvas.height, rgb: btoa(text) };
    });
    return { width: shot.width, height: shot.height, rgb: Buffer.from(shot.rgb, "base64") };
}

// The pictures the canvas must show at one size, one for each frame from 0 on, as
// web_reference_frames wrote them: each frame at its place and size on the grey.
export class ReferenceFrames {
    constructor(folder, width, height, tolerance) {
        const all = readFileSync(path.join(folder, `canvas-${width}x${height}.rgb`));
        const bytes = width * height * 3;
        this.width = width;
        this.height = height;
        this.tolerance = tolerance;
        this.pictures = [];
        for (let at = 0; at + bytes <= all.length; at += bytes) {
            this.pictures.push(all.subarray(at, at + bytes));
        }
        // A look cannot tell frames of the same picture apart (frame 27 repeats frame 17).
        this.shownAs = this.pictures.map((picture, i) =>
            this.pictures.findIndex((other, j) => j <= i && other.equals(picture)));
    }

    // Which frame the shot shows, as shownAs gives it; null for none or another size.
    identify(shot) {
        if (shot.width !== this.width || shot.height !== this.height) return null;
        for (let i = 0; i < this.pictures.length; ++i) {
            if (this.shownAs[i] === i && this.matches(shot.rgb, this.pictures[i])) return i;
        }
        return null;
    }

    matches(rgb, picture) {
        if (this.tolerance === 0) return rgb.equals(picture);
        for (let i = 0; i < rgb.length; ++i) {
            if (Math.abs(rgb[i] - picture[i]) > this.tolerance) return false;
        }
        return true;
    }

    // How many frames show the picture frame i shows, itself included.
    twins(i) {
        return this.shownAs.filter((f) => f === this.shownAs[ring(i)]).length;
    }
}

// The frames a page's canvas shows, told apart by looking at it again and again; a change is
// known only to lie between the look before it and its own.
export class Watcher {
    constructor(page, frames) {
        this.page = page;
        this.frames = frames;
        this.changes = [];  // { frame, after: time of the look before, by: time of its own }
        this.lastLook = null;
    }

    // One look: the frame shown (null for none), and the change it makes known.
    async look() {
        const from = Date.now();
        const frame = this.frames.identify(await canvasPixels(this.page));
        const at = Date.now();
        const last = this.changes.at(-1);
        if (frame !== null && (!last || last.frame !== frame)) {
            this.changes.push({ frame, after: this.lastLook ?? from, by: at });
        }
        this.lastLook = from;
        return { frame, from, at };
    }

    current() {
        return this.changes.at(-1)?.frame ?? null;
    }

    // Looks until `wanted` holds for the frame shown; that frame, or null at the deadline.
    async waitFor(wanted, deadline = kDeadline) {
        const end = Date.now() + deadline;
        while (Date.now() < end) {
            const { frame } = await this.look();
            if (frame !== null && wanted(frame)) return frame;
        }
        return null;
    }

    async waitForFrame(frame, deadline = kDeadline) {
        const shown = this.frames.shownAs[ring(frame)];
        return (await this.waitFor((f) => f === shown, deadline)) !== null;
    }

    // The next `count` frames that come, in order (fewer at the deadline).
    async nextFrames(count, deadline = kDeadline) {
        const start = this.changes.length;
        const end = Date.now() + deadline;
        while (this.changes.length < start + count && Date.now() < end) await this.look();
        return this.changes.slice(start, start + count).map((c) => c.frame);
    }

    // Whether every look for `ms` shows `frame`.
    async holds(frame, ms = kStopped) {
        const shown = this.frames.shownAs[ring(frame)];
        const end = Date.now() + ms;
        do {
            if ((await this.look()).frame !== shown) return false;
        } while (Date.now() < end);
        return true;
    }

    // Waits until the frame shown holds for `ms`; that frame, or null at the deadline.
    async steady(ms = 400, deadline = kDeadline) {
        return this.waitFor((f) => f !== null, deadline).then(async () => {
            const end = Date.now() + deadline;
            while (Date.now() < end) {
                const now = this.current();
                if (await this.holds(now, ms)) return now;
            }
            return null;
        });
    }

    history() {
        return this.changes.map((c) => c.frame).join(" ");
    }
}

// The shown frames of `frames`, as a look tells them.
export function shown(reference, frames) {
    return frames.map((f) => reference.shownAs[ring(f)]);
}
