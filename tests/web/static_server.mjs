// A small static server for the page tests: `node static_server.mjs ROOT
// FILES` serves ROOT at / and FILES at /test-files/ on 127.0.0.1, on a port
// of the system's choosing, and prints that port on its first line.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const [root, files] = process.argv.slice(2);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.svg': 'image/svg+xml' };

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  const [base, rest] = path.startsWith('/test-files/') ? [files, path.slice(12)] : [root, path.slice(1) || 'index.html'];
  const file = normalize(join(base, rest));
  if (!file.startsWith(normalize(base))) {
    response.writeHead(403).end();
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    response.end(body);
  } catch (error) {
    response.writeHead(404).end();
  }
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
