# What Debian's Emscripten 3.1.6 needs under the machine's Node.js 20, for the scripts that build
# for the web to source:
#   - NODE_PATH: Emscripten's tools (the optimiser at every optimised link) take acorn from
#     Debian's node modules;
#   - web_node_emulator: how configure checks run a WebAssembly program. Emscripten's own choice
#     adds --experimental-wasm-threads, which Node.js 20 refuses with status 9, so that every
#     check that runs a program would read 9 as its answer; and Node.js's fetch, which Emscripten
#     loads a .wasm file with when it finds one, cannot read a file's path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
web_node_emulator="$(command -v node);--no-experimental-fetch"
