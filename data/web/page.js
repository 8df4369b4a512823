"use strict";
// The page around the player: starts it on the canvas, writes its caption above the picture,
// tells in one sentence when it ends or cannot play (the reason goes to the console), and offers
// to start it again. The page's own scripts, and a page that embeds it in a frame, learn the
// end and its status from a "playerend" event on the document and a message to the parent.
(function () {
    const canvas = document.getElementById("canvas");
    const caption = document.getElementById("caption");
    const status = document.getElementById("status");
    const again = document.getElementById("again");

    function say(sentence) {
        status.textContent = sentence;
        status.hidden = false;
    }

    function cannotPlay(sentence, reason) {
        console.error(reason);
        say(sentence);
    }

    function announceEnd(exitStatus) {
        document.dispatchEvent(new CustomEvent("playerend", { detail: { status: exitStatus } }));
        if (window.parent !== window) {
            window.parent.postMessage({ player: "end", status: exitStatus }, "*");
        }
    }

    // The browser's own shortcuts stay the browser's: the player takes only typed characters
    // and Esc, and SDL would keep any key with Ctrl, and Tab and the function keys, from it.
    window.addEventListener("keydown", function (event) {
        if (event.ctrlKey || event.metaKey || event.altKey || event.key === "Tab" ||
            /^F[0-9]+$/.test(event.key)) {
            event.stopPropagation();
        }
    }, true);

    function start() {
        status.hidden = true;
        again.hidden = true;
        if (typeof WebAssembly !== "object") {
            cannotPlay("This browser cannot play the animation: it does not run WebAssembly.",
                       "WebAssembly is not available in this browser");
            return;
        }
        if (typeof createQuandelmirot !== "function") {
            cannotPlay("The animation could not be loaded; reloading the page may help.",
                       "the player's script did not load");
            return;
        }
        const errors = [];
        let ended = false;
        createQuandelmirot({
            canvas: canvas,
            onCaption: function (text) { caption.textContent = text; },
            print: function (line) { console.log(line); },
            printErr: function (line) {
                errors.push(line);
                console.warn(line);
            },
            onExit: function (exitStatus) {
                ended = true;
                if (exitStatus === 0) {
                    say("The player has ended.");
                    again.hidden = false;
                } else {
                    cannotPlay("The animation could not be played.",
                               errors.join("\n") || "the player ended with status " + exitStatus);
                }
                announceEnd(exitStatus);
            },
        }).catch(function (error) {
            if (!ended) {
                cannotPlay("The animation could not be loaded; reloading the page may help.",
                           errors.concat([String(error)]).join("\n"));
            }
        });
    }

    again.addEventListener("click", start);
    start();
})();
