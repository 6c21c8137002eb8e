// Runs a command with the stand-in marketplace serving the configured line, so every
// suite's pages find the API they probe. A stand-in already listening there is used
// as it is. Usage: node with-standin.mjs <command> [args...]
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const MAIN = fileURLToPath(new URL('../../standin/main.mjs', import.meta.url));
const [command, ...args] = process.argv.slice(2);
if (!command) {
  process.stderr.write('usage: node with-standin.mjs <command> [args...]\n');
  process.exit(2);
}

function startStandin() {
  const child = spawn(process.execPath, [MAIN], {
    env: { ...process.env, QUILLO_STANDIN_TEST_HOOKS: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve) => {
    let output = '';
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      output += chunk;
      if (output.includes('listening on')) resolve(child);
    });
    // Did not start (the port is taken, most likely): the suites run against what is there.
    child.on('exit', () => resolve(null));
  });
}

const standin = await startStandin();
const run = spawn(command, args, { stdio: 'inherit' });
const code = await new Promise((resolve) => run.on('exit', (status, signal) => resolve(status ?? (signal ? 1 : 0))));
if (standin) {
  const stopped = new Promise((resolve) => standin.on('exit', resolve));
  standin.kill('SIGTERM');
  await stopped;
}
process.exit(code);
