// The player in a web page, served on 127.0.0.1 and driven in Debian's headless Chromium, judged
// only from what its canvas shows, read back pixel for pixel and compared with the frames as
// the Linux build decodes them. No assertion depends on how fast the looks come.
//
// Environment: WEB_SITE, the site's folder; WEB_REFERENCES, where web_reference_frames wrote
// the pictures; CHROMIUM, the browser (/usr/bin/chromium); WEB_SCREENSHOT, where to write a
// picture of the page, if anywhere.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import {
    kCaption, kDeadline, ReferenceFrames, Watcher, canvasPixels, launchChromium, ring, serveSite,
    shown, watchPage,
} from "./support.mjs";

const site = process.env.WEB_SITE;
const references = process.env.WEB_REFERENCES;
assert.ok(site && references, "WEB_SITE and WEB_REFERENCES name the site and the pictures");

const atOne = new ReferenceFrames(references, 643, 484, 0);
// At 1.5 the frames are filtered smoothly, within the rounding of the filter; at 2 each pixel is
// repeated exactly.
const densities = [
    { ratio: 1, frames: atOne },
    { ratio: 1.5, frames: new ReferenceFrames(references, 965, 726, 4) },
    { ratio: 2, frames: new ReferenceFrames(references, 1286, 968, 0) },
];
const siteFiles = ["/", "/index.html", "/page.js", "/quandelmirot.js", "/quandelmirot.wasm",
                   "/icon.png"];

let server;
let browser;
before(async () => {
    server = await serveSite(site);
    browser = await launchChromium();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

// A page of its own with the player, until it shows frame 0; the first frame it shows must be
// frame 0. `seen` keeps its console's errors and its requests.
async function openPlayer(options = {}, frames = atOne, url = server.origin + "/") {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const seen = watchPage(page);
    // The page's end, as its script tells it, kept for the tests to read.
    await page.addInitScript(() => {
        window.playerEnds = [];
        document.addEventListener("playerend", (event) => window.playerEnds.push(event.detail));
    });
    await page.goto(url);
    const watcher = new Watcher(page, frames);
    const first = await watcher.waitFor(() => true, 60000);
    assert.equal(first, 0, `the first frame on the canvas: ${watcher.history()}`);
    return { context, page, seen, watcher };
}

// What every page must have kept to: no error on its console, nothing asked of anyone but the
// site.
function assertClean(seen, allowed = (url) => siteFiles.includes(new URL(url).pathname) &&
                                               url.startsWith(server.origin)) {
    assert.deepEqual(seen.errors, [], "errors on the console");
    assert.deepEqual(seen.requests.filter((url) => !allowed(url)), [], "requests outside the site");
}

// The canvas in the page's CSS pixels, and its backing store.
async function canvasSizes(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById("canvas");
        const box = canvas.getBoundingClientRect();
        return { css: [box.width, box.height], backing: [canvas.width, canvas.height],
                 left: box.left, top: box.top };
    });
}

// A point of the canvas given in CSS pixels from its top-left corner, as the page places it.
async function pointOf(page, x, y) {
    const { left, top } = await canvasSizes(page);
    return [left + x, top + y];
}

// Types `keys` as a user's keyboard does, into the page, no element clicked first.
async function type(page, keys) {
    await page.keyboard.type(keys);
}

// A click with the pointer where it stands: no motion comes with it.
async function clickWhereThePointerIs(page) {
    await page.mouse.down();
    await page.mouse.up();
}

// Stops the running animation with "*" and gives the frame it stopped on. Past the loading,
// whose end gives the command its value at the start.
async function stop(page, watcher, key = "*") {
    assert.ok(await watcher.waitFor((f) => f !== 0), watcher.history());
    await type(page, key);
    return stoppedOnItsOwnPicture(page, watcher, key);
}

// The frame the animation stopped on, once steady. A look cannot tell frame 27 from frame 17:
// from either, "." steps on to a frame whose picture is its own.
async function stoppedOnItsOwnPicture(page, watcher, key) {
    let at = await watcher.steady(1500);
    assert.notEqual(at, null, `no stop after "${key}": ${watcher.history()}`);
    if (watcher.frames.twins(at) > 1) {
        await type(page, ".");
        assert.ok(await watcher.waitFor((f) => f !== at), watcher.history());
        at = await watcher.steady(1500);
        assert.equal(watcher.frames.twins(at), 1, watcher.history());
    }
    return at;
}

// The walk of keys every desktop's tests type on a stopped animation, as web_reference_frames
// wrote it from the desktops' table: each key shows the frame `by` steps from the one stopped on,
// then stays there (runs 0) or runs on from there one frame at a time (runs +1 or -1); only the
// last key sets it running.
const kKeyWalk = JSON.parse(readFileSync(path.join(references, "key_walk.json"), "utf8"));

describe("the page", () => {
    test("has the caption as its title and above the picture, then plays frame 1", async () => {
        const { context, page, seen, watcher } = await openPlayer();
        // The title element holds the caption as it is; a browser's tab shows its runs of spaces
        // as one, as document.title gives it.
        assert.equal(await page.locator("title").textContent(), kCaption);
        assert.equal(await page.title(), kCaption.replace(/ +/g, " "));
        assert.equal(await page.locator("#caption").textContent(), kCaption);
        const caption = await page.locator("#caption").boundingBox();
        const canvas = await page.locator("#canvas").boundingBox();
        assert.ok(caption.y + caption.height <= canvas.y, "the caption stands above the picture");
        // The page as a reader sees it, for the README.
        if (process.env.WEB_SCREENSHOT) {
            await page.screenshot({ path: process.env.WEB_SCREENSHOT, clip: {
                x: canvas.x - 8, y: 0, width: canvas.width + 16, height: canvas.y + canvas.height + 8,
            } });
        }
        assert.deepEqual(await watcher.nextFrames(1), [1], watcher.history());
        assertClean(seen);
        await context.close();
    });

    for (const { ratio, frames } of densities) {
        test(`at devicePixelRatio ${ratio} draws frames 0 and 1 at the page's density`, async () => {
            const { context, page, seen, watcher } =
                await openPlayer({ deviceScaleFactor: ratio }, frames);
            const sizes = await canvasSizes(page);
            assert.deepEqual(sizes.css, [643, 484]);
            assert.deepEqual(sizes.backing, [frames.width, frames.height]);
            assert.deepEqual(await watcher.nextFrames(1), [1], watcher.history());
            assertClean(seen);
            await context.close();
        });
    }

    test("follows a change of the page's density while it plays", async () => {
        const { context, page, seen, watcher } = await openPlayer();
        // Stopped on frame 0 or 1, which the pictures at the other density include.
        let at = await stop(page, watcher);
        while (at > 1) {
            await type(page, "/");
            at -= 1;
            assert.ok(await watcher.waitForFrame(at), watcher.history());
        }
        const cdp = await context.newCDPSession(page);
        await cdp.send("Emulation.setDeviceMetricsOverride",
                       { width: 1280, height: 720, deviceScaleFactor: 2, mobile: false });
        const dense = new Watcher(page, densities[2].frames);
        assert.equal(await dense.waitFor(() => true), at, dense.history());
        const sizes = await canvasSizes(page);
        assert.deepEqual(sizes.css, [643, 484]);
        assert.deepEqual(sizes.backing, [1286, 968]);
        assertClean(seen);
        await context.close();
    });

    test("on a phone held upright fits the picture to the page and maps the pointer", async () => {
        const { context, page, seen, watcher } =
            await openPlayer({ viewport: { width: 390, height: 844 } });
        const sizes = await canvasSizes(page);
        assert.equal(sizes.css[0], 390);
        assert.ok(Math.abs(sizes.css[1] - 390 * 484 / 643) < 1, `height ${sizes.css[1]}`);
        assert.deepEqual(sizes.backing, [643, 484]);
        const scrollWidth = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.equal(scrollWidth, 390, "the page does not scroll sideways");
        // Past the loading, whose end gives the pace its value at the start.
        assert.ok(await watcher.waitForFrame(1), watcher.history());
        await expectQuickerPaceAtTheCorner(page, watcher);
        // Scrubbing in the canvas's scaled-down units: a move down steps forward, up back.
        await clickWhereThePointerIs(page);
        await expectScrubbing(page, watcher, 390 / 643);
        assertClean(seen);
        await context.close();
    });
});

describe("the frames", () => {
    test("are every frame of the Linux build's decoding, one step of '.' after another", async () => {
        const { context, page, seen, watcher } = await openPlayer();
        let at = await stop(page, watcher);
        const seenFrames = new Set([0, at]);
        for (let i = 0; i < 28; ++i) {
            await type(page, ".");
            at = ring(at + 1);
            assert.ok(await watcher.waitForFrame(at), `frame ${at}: ${watcher.history()}`);
            seenFrames.add(atOne.shownAs[at]);
        }
        // Frame 27 repeats frame 17: the ring shows 27 different pictures.
        assert.equal(seenFrames.size, 27);
        assertClean(seen);
        await context.close();
    });
});

describe("the keys", () => {
    test("'*' '.' and '/' step and stop; '+' ',' and '-' run; as on the desktop", async () => {
        const { context, page, seen, watcher } = await openPlayer();
        let at = await stop(page, watcher);
        assert.ok(kKeyWalk.length > 0 && kKeyWalk.at(-1).runs !== 0, JSON.stringify(kKeyWalk));
        for (const step of kKeyWalk) {
            await type(page, step.key);
            if (step.runs === 0) {
                at = ring(at + step.by);
                assert.ok(await watcher.waitForFrame(at), `after "${step.key}": ${watcher.history()}`);
                assert.ok(await watcher.holds(at),
                          `not stopped after "${step.key}": ${watcher.history()}`);
            } else {
                const run = [0, 1, 2].map((i) => at + step.by + i * step.runs);
                assert.deepEqual(await watcher.nextFrames(3), shown(atOne, run),
                                 `after "${step.key}": ${watcher.history()}`);
            }
        }
        at = await stop(page, watcher);
        // "-" from a stop jumps six frames back and runs backward.
        await type(page, "-");
        assert.deepEqual(await watcher.nextFrames(3), shown(atOne, [at - 6, at - 7, at - 8]),
                         watcher.history());
        // "/" stops the backward run where it stands; "," is "+".
        at = await stop(page, watcher, "/");
        await type(page, ",");
        assert.deepEqual(await watcher.nextFrames(3), shown(atOne, [at + 2, at + 3, at + 4]),
                         watcher.history());
        assertClean(seen);
        await context.close();
    });

    test("the space switches to the marker frames, swinging, and back", async () => {
        const { context, page, seen, watcher } = await openPlayer();
        assert.ok(await watcher.waitForFrame(1), watcher.history());
        await type(page, " ");
        // A step or two may still come in cycle mode; then every frame is a marker frame, one
        // position on from the one before, turning at either end.
        const swinging = await watcher.nextFrames(7);
        const markers = swinging.slice(2);
        assert.ok(markers.every((f) => f >= 18 && f <= 26), `not the markers: ${watcher.history()}`);
        for (let i = 1; i < markers.length; ++i) {
            assert.equal(Math.abs(markers[i] - markers[i - 1]), 1, watcher.history());
        }
        await type(page, " ");
        // Back in cycle mode the run leaves the markers for the frames after the swing position.
        const cycling = await watcher.nextFrames(4);
        assert.ok(cycling.slice(1).some((f) => f < 18), `still swinging: ${watcher.history()}`);
        assertClean(seen);
        await context.close();
    });
});

// The pointer at the top-left corner sets the quickest pace: shown when two looks less than a
// fifth of the start pace's second apart for each step between them see a forward run of two
// steps or more. Frames whose picture another shares say nothing about the steps.
async function expectQuickerPaceAtTheCorner(page, watcher) {
    await page.mouse.move(...await pointOf(page, 1, 1));
    const end = Date.now() + kDeadline;
    let last = await watcher.look();
    let shownQuicker = false;
    while (!shownQuicker && Date.now() < end) {
        const next = await watcher.look();
        if (last.frame !== null && next.frame !== null && watcher.frames.twins(last.frame) === 1 &&
            watcher.frames.twins(next.frame) === 1) {
            const steps = ring(next.frame - last.frame);
            shownQuicker = steps >= 2 && next.at - last.from < steps * 200;
        }
        last = next;
    }
    assert.ok(shownQuicker, `not five times quicker at the corner: ${watcher.history()}`);
}

// Right after a click: each vertical move steps one frame, down forward and up back, and the
// animation stands between moves. `scale` is the canvas's CSS pixels for one at its full size.
async function expectScrubbing(page, watcher, scale = 1) {
    const moveTo = async (x, y) => page.mouse.move(...await pointOf(page, x * scale, y * scale));
    let x = 200;
    let y = 40;
    await moveTo(x, y);
    let at = await watcher.steady();
    assert.notEqual(at, null, `no stop after the first scrub move: ${watcher.history()}`);
    while (watcher.frames.twins(at) > 1 && y < 200) {
        y += 20;
        await moveTo(x, y);
        at = await watcher.steady();
    }
    assert.equal(watcher.frames.twins(at), 1, watcher.history());
    const moves = [
        { dx: 0, dy: 40, by: +1, what: "down" }, { dx: 0, dy: 40, by: +1, what: "down" },
        { dx: 0, dy: -60, by: -1, what: "up" }, { dx: 200, dy: 0, by: +1, what: "sideways" },
        { dx: 0, dy: -40, by: -1, what: "up" },
    ];
    for (const move of moves) {
        x += move.dx;
        y += move.dy;
        await moveTo(x, y);
        at = ring(at + move.by);
        assert.ok(await watcher.waitForFrame(at), `${move.what}: ${watcher.history()}`);
        assert.ok(await watcher.holds(at, 300), `not stopped ${move.what}: ${watcher.history()}`);
    }
}

describe("the pointer", () => {
    test("sets a quicker pace at the corner and scrubs after a click", async () => {
        const { context, page, seen, watcher } = await openPlayer();
        assert.ok(await watcher.waitForFrame(1), watcher.history());
        await expectQuickerPaceAtTheCorner(page, watcher);
        await clickWhereThePointerIs(page);
        await expectScrubbing(page, watcher);
        assertClean(seen);
        await context.close();
    });
});

// After the request to end: the page says the player has ended, its script has learnt status
// 0, and no frame comes after the one shown; the page offers to start again, and that plays.
async function expectTheEnd(page, watcher) {
    await page.locator("#status", { hasText: "The player has ended." }).waitFor();
    assert.deepEqual(await page.evaluate(() => window.playerEnds), [{ status: 0 }]);
    const last = (await watcher.look()).frame;
    assert.notEqual(last, null, "the last frame stays on the canvas");
    assert.ok(await watcher.holds(last, 1500), `a frame after the end: ${watcher.history()}`);
    await page.locator("#again").click();
    // Frame 0 again, then frame 1, which no frame held after the end could be followed by.
    const again = new Watcher(page, watcher.frames);
    assert.ok(await again.waitForFrame(0, 60000), again.history());
    assert.deepEqual(await again.nextFrames(1), [1], again.history());
}

describe("the end", () => {
    const ways = [
        { name: "Esc", request: (page) => page.keyboard.press("Escape") },
        { name: "a double-click",
          request: async (page) => page.mouse.dblclick(...await pointOf(page, 100, 100)) },
    ];
    for (const way of ways) {
        test(`${way.name} ends the player with status 0 on the frame shown`, async () => {
            const { context, page, seen, watcher } = await openPlayer();
            // Running at the quickest pace, so that any frame after the end would show.
            assert.ok(await watcher.waitForFrame(1), watcher.history());
            await expectQuickerPaceAtTheCorner(page, watcher);
            await way.request(page);
            await expectTheEnd(page, watcher);
            assertClean(seen);
            await context.close();
        });
    }
});

describe("touch", () => {
    test("a tap is a click, a drag moves the pointer, a double tap ends", async () => {
        const { context, page, seen, watcher } =
            await openPlayer({ hasTouch: true, isMobile: false });
        const cdp = await context.newCDPSession(page);
        const touch = async (type, points) =>
            cdp.send("Input.dispatchTouchEvent", {
                type, touchPoints: points.map(([x, y]) => ({ x, y })),
            });
        const drag = async (x, y, dy) => {
            const [px, py] = await pointOf(page, x, y);
            await touch("touchStart", [[px, py]]);
            for (let i = 1; i <= 4; ++i) await touch("touchMove", [[px, py + (dy * i) / 4]]);
            await touch("touchEnd", []);
        };
        assert.ok(await watcher.waitForFrame(1), watcher.history());
        // The tap toggles scrubbing: the run stops once the finger has moved. A finger down
        // again within SDL's double-click time (half a second) would make a double tap.
        await page.touchscreen.tap(...await pointOf(page, 200, 40));
        await page.waitForTimeout(700);
        await drag(200, 40, 20);
        let at = await watcher.steady();
        assert.notEqual(at, null, watcher.history());
        if (watcher.frames.twins(at) > 1) {
            await page.waitForTimeout(700);
            await drag(200, 60, 20);
            at = await watcher.steady();
        }
        // A drag down steps forward, a drag up back, and neither is a click: the scrub goes on.
        for (const dy of [60, -60]) {
            await page.waitForTimeout(700);
            await drag(200, 100, dy);
            const now = await watcher.steady();
            const moved = ring(now - at);
            assert.ok(dy > 0 ? moved >= 1 && moved <= 8 : moved >= 20,
                      `a drag of ${dy} from ${at} came to ${now}: ${watcher.history()}`);
            at = now;
        }
        const [x, y] = await pointOf(page, 300, 200);
        await page.waitForTimeout(700);
        await page.touchscreen.tap(x, y);
        await page.touchscreen.tap(x, y);
        await expectTheEnd(page, watcher);
        assertClean(seen);
        await context.close();
    });
});

describe("a page that cannot play", () => {
    // One sentence in the page instead of a blank box, and the reason on the console.
    async function expectSentence(page, seen, sentence) {
        await page.locator("#status", { hasText: sentence }).waitFor({ timeout: kDeadline });
        assert.ok(seen.errors.length > 0, "no reason on the console");
    }

    test("says so when the browser has no WebAssembly", async () => {
        const context = await browser.newContext();
        const page = await context.newPage();
        const seen = watchPage(page);
        await page.addInitScript(() => { delete window.WebAssembly; });
        await page.goto(server.origin + "/");
        await expectSentence(page, seen,
                             "This browser cannot play the animation: it does not run WebAssembly.");
        await context.close();
    });

    for (const file of ["/quandelmirot.wasm", "/quandelmirot.js"]) {
        test(`says so when ${file} does not arrive`, async () => {
            const partial = await serveSite(site, [file]);
            const context = await browser.newContext();
            const page = await context.newPage();
            const seen = watchPage(page);
            await page.goto(partial.origin + "/");
            await expectSentence(page, seen,
                                 "The animation could not be loaded; reloading the page may help.");
            await context.close();
            await partial.close();
        });
    }
});

describe("the single file", () => {
    test("plays frame 0 then frame 1 opened from disk", async () => {
        const file = pathToFileURL(path.join(site, "quandelmirot.html")).href;
        const { context, page, seen, watcher } = await openPlayer({}, atOne, file);
        assert.equal(await page.locator("title").textContent(), kCaption);
        assert.deepEqual(await watcher.nextFrames(1), [1], watcher.history());
        assertClean(seen, (url) => url === file || url.startsWith("data:"));
        await context.close();
    });
});
