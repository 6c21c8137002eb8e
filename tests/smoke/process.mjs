// Runs a program to its end for the smoke suites: its exit code, its two streams and both
// interleaved in arrival order. With a time limit the program is killed when it runs over.
import { spawn } from 'node:child_process';

export function run(command, args, env, timeoutMs) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    let output = '';
    child.stdout.on('data', (d) => ((stdout += d), (output += d)));
    child.stderr.on('data', (d) => ((stderr += d), (output += d)));
    const timer = timeoutMs ? setTimeout(() => child.kill('SIGKILL'), timeoutMs) : null;
    const done = (code, extra = '') => {
      if (timer) clearTimeout(timer);
      resolve({ code, stdout, stderr: stderr + extra, output: output + extra });
    };
    child.on('error', (error) => done(-1, error.message));
    child.on('close', (code) => done(code));
  });
}
