// make bench-web: the player's page beside a page that shows frame 0 as a plain <img>, in the
// same headless Chromium, served from 127.0.0.1: the navigation to frame 0 on screen, in rounds
// that take the two pages in turn, first one then the other, with the median of the rounds'
// ratios; the site's bytes, plain and gzip-compressed; and the peak memory of each page's
// renderer process. Figures mean most on a quiet machine.
//
// Environment: WEB_SITE, the site's folder; WEB_REFERENCES, where web_reference_frames wrote
// frame 0's JPEG and the canvas's pictures; ROUNDS (15); CHROMIUM.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { chromium } from "../tests/web/node_modules/playwright-core/index.mjs";

import { ReferenceFrames, serveSite } from "../tests/web/support.mjs";

const site = process.env.WEB_SITE;
const references = process.env.WEB_REFERENCES;
const rounds = Number(process.env.ROUNDS ?? 15);

// The <img> page: frame 0 as the stream carries it, at its size, in a page as small.
const imgSite = mkdtempSync(path.join(tmpdir(), "web-bench-img-"));
writeFileSync(path.join(imgSite, "frame00.jpg"), readFileSync(path.join(references, "frame00.jpg")));
writeFileSync(path.join(imgSite, "index.html"), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>frame 0</title></head>
<body style="margin:0"><img id="frame" src="frame00.jpg" width="640" height="480" alt=""></body>
</html>
`);

// Pixels of frame 0 on the canvas, from its reference picture, that the page's own watch
// compares at every display refresh: a few, so that the watch itself costs next to nothing.
const frameZero = new ReferenceFrames(references, 643, 484, 0).pictures[0];
const samples = [];
for (const [x, y] of [[5, 5], [320, 240], [600, 40], [40, 450], [633, 470], [160, 120],
                      [480, 360], [320, 20], [20, 240], [610, 300]]) {
    const at = (y * 643 + x) * 3;
    samples.push({ x, y, rgb: [...frameZero.subarray(at, at + 3)] });
}

// In the page: the time from the navigation's start to the display refresh at which frame 0 is
// on screen, in milliseconds.
function watchForFrameZero({ kind, samples }) {
    const shown = () => {
        if (kind === "img") {
            const img = document.getElementById("frame");
            return img !== null && img.complete && img.naturalWidth > 0;
        }
        const canvas = document.getElementById("canvas");
        if (canvas === null || canvas.width !== 643) return false;
        const context = canvas.getContext("2d");
        return samples.every(({ x, y, rgb }) => {
            const pixel = context.getImageData(x, y, 1, 1).data;
            return pixel[0] === rgb[0] && pixel[1] === rgb[1] && pixel[2] === rgb[2];
        });
    };
    const look = () => {
        if (shown()) {
            requestAnimationFrame(() => { window.frameZeroAt = performance.now(); });
        } else {
            requestAnimationFrame(look);
        }
    };
    requestAnimationFrame(look);
}

// The processes the browser process `pid` started, and theirs.
function descendants(pid) {
    const children = new Map();
    for (const name of readdirSync("/proc")) {
        if (!/^[0-9]+$/.test(name)) continue;
        try {
            const stat = readFileSync(`/proc/${name}/stat`, "utf8");
            const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(name));
        } catch {
            // gone meanwhile
        }
    }
    const all = [];
    const stack = [pid];
    while (stack.length > 0) {
        for (const child of children.get(stack.pop()) ?? []) {
            all.push(child);
            stack.push(child);
        }
    }
    return all;
}

function renderers(browserPid) {
    return descendants(browserPid).filter((pid) => {
        try {
            return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer");
        } catch {
            return false;
        }
    });
}

// The most memory the process ever held, in MB (its VmHWM).
function peakMegabytes(pid) {
    try {
        const status = readFileSync(`/proc/${pid}/status`, "utf8");
        return Number(/VmHWM:\s+([0-9]+) kB/.exec(status)[1]) / 1024;
    } catch {
        return 0;
    }
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// One navigation in a fresh context, no cache: its time to frame 0 and its renderer's peak
// memory once frame 0 has been on screen for a second.
async function navigate(browser, browserPid, kind, url) {
    const before = new Set(renderers(browserPid));
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.addInitScript(watchForFrameZero, { kind, samples });
    await page.goto(url);
    await page.waitForFunction(() => window.frameZeroAt !== undefined, null, { timeout: 60000 });
    const time = await page.evaluate(() => window.frameZeroAt);
    await page.waitForTimeout(1000);
    const own = renderers(browserPid).filter((pid) => !before.has(pid));
    const memory = Math.max(0, ...own.map(peakMegabytes));
    await context.close();
    return { time, memory };
}

const player = await serveSite(site);
const img = await serveSite(imgSite);
const server = await chromium.launchServer({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const browser = await chromium.connect(server.wsEndpoint());
const browserPid = server.process().pid;

const results = { player: [], img: [] };
const ratios = [];
try {
    for (let round = 0; round < rounds; ++round) {
        const order = round % 2 === 0 ? ["img", "player"] : ["player", "img"];
        const got = {};
        for (const kind of order) {
            got[kind] = await navigate(browser, browserPid, kind,
                                       (kind === "img" ? img : player).origin + "/");
            results[kind].push(got[kind]);
        }
        ratios.push(got.player.time / got.img.time);
    }
} finally {
    await browser.close();
    await server.close();
    await player.close();
    await img.close();
    rmSync(imgSite, { recursive: true, force: true });
}

const bytes = (file) => statSync(path.join(site, file)).size;
const gzipped = (file) => gzipSync(readFileSync(path.join(site, file)), { level: 9 }).length;
const siteFiles = ["index.html", "page.js", "icon.png", "quandelmirot.js", "quandelmirot.wasm"];
const kb = (n) => (n / 1024).toFixed(0) + " KiB";
const ms = (n) => n.toFixed(0) + " ms";
const mb = (n) => n.toFixed(0) + " MB";
const ratio = median(ratios);
console.log(`web bench: ${rounds} rounds, each page in a fresh context, in turn`);
console.log(`  navigation to frame 0, <img> page: median ${ms(median(results.img.map((r) => r.time)))}`);
console.log(`  navigation to frame 0, player:     median ${ms(median(results.player.map((r) => r.time)))}`);
console.log(`  player / <img>, median of the rounds' ratios: ${ratio.toFixed(2)} (goal: at most 1.5)`);
console.log(`  site: ${kb(siteFiles.reduce((n, f) => n + bytes(f), 0))}, gzip-compressed ` +
            `${kb(siteFiles.reduce((n, f) => n + gzipped(f), 0))}`);
console.log(`  wasm: ${kb(bytes("quandelmirot.wasm"))}, gzip-compressed ${kb(gzipped("quandelmirot.wasm"))}; ` +
            `js: ${kb(bytes("quandelmirot.js"))}, gzip-compressed ${kb(gzipped("quandelmirot.js"))}`);
console.log(`  single file: ${kb(bytes("quandelmirot.html"))}, gzip-compressed ${kb(gzipped("quandelmirot.html"))}`);
console.log(`  peak memory of the page's renderer: player median ` +
            `${mb(median(results.player.map((r) => r.memory)))}, <img> page median ` +
            `${mb(median(results.img.map((r) => r.memory)))}`);
