// Runs a command with the stand-in marketplace serving the configured line, so every
// suite's pages find the API they probe. It must be this stand-in, with its admin API:
// when the port is already taken the run fails. Usage: node with-standin.mjs <command> [args...]
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const MAIN = fileURLToPath(new URL('../../standin/main.mjs', import.meta.url));
const [command, ...args] = process.argv.slice(2);
if (!command) {
  process.stderr.write('usage: node with-standin.mjs <command> [args...]\n');
  process.exit(2);
}

function fail(message) {
  process.stderr.write(`with-standin: ${message}\n`);
  process.exit(1);
}

function startStandin() {
  const child = spawn(process.execPath, [MAIN], {
    env: { ...process.env, QUILLO_STANDIN_ADMIN: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let output = '';
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      output += chunk;
      if (output.includes('listening on')) resolve(child);
    });
    child.on('error', (error) => reject(new Error(`cannot start the stand-in: ${error.message}`)));
    // Its own message (the port taken, most likely) went to stderr above.
    child.on('exit', (status, signal) => reject(new Error(`the stand-in exited before it listened (${signal ?? `status ${status}`})`)));
  });
}

const standin = await startStandin().catch((error) => fail(error.message));
const stopStandin = () => {
  if (standin.exitCode !== null || standin.signalCode !== null) return Promise.resolve();
  const stopped = new Promise((resolve) => standin.on('exit', resolve));
  standin.kill('SIGTERM');
  return stopped;
};
const run = spawn(command, args, { stdio: 'inherit' });
const code = await new Promise((resolve) => {
  run.on('error', (error) => {
    process.stderr.write(`with-standin: cannot run ${command}: ${error.message}\n`);
    resolve(1);
  });
  run.on('exit', (status, signal) => resolve(status ?? (signal ? 1 : 0)));
});
await stopStandin();
process.exit(code);
