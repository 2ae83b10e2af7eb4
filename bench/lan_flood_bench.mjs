// One side of a flood of the LAN server, run by bench/lan_flood_bench.sh
// inside a private network namespace, each side in a process of its own so
// that the flood's work never delays the tablet's clock:
//
//   node bench/lan_flood_bench.mjs flood <port> <flood> <addresses> <per address> <seconds>
//   node bench/lan_flood_bench.mjs tablet <port> <seconds> <token> <server pid>
//   node bench/lan_flood_bench.mjs after <port> <seconds> <server pid>
//
// The flood comes from many loopback addresses (127.0.1.1 onwards); the
// floods without a JavaScript side here come from bench/lan_flooder. The
// tablet proved its token and keeps asking a small GET from 127.0.0.1 on its
// kept-alive connection, while once a second a new tablet from a fresh
// address (127.0.0.10 onwards) connects and asks the same; it prints the
// share of answers, their p50 and p99, the new tablets' first answers, and
// the server's CPU, memory and open descriptors. "after" prints the same
// figures of the server for the seconds after a flood has stopped.
//
// Floods here: "none"; "kept-alive" (one tokenless request, then the
// connection is held open); "trickle" (a token check whose body comes a byte
// a second); "unread" (the whole list of deliveries asked with the token in
// $QUORBEL_FLOOD_TOKEN, and none of it read); "unread-lists" (the same, each
// address asking for the next of the long lists in turn).
import fs from 'node:fs';
import https from 'node:https';
import tls from 'node:tls';

const [side, port, ...rest] = process.argv.slice(2);
const seconds = side === 'flood' ? rest[3] : rest[0];
const until = Date.now() + Number(seconds) * 1000;
const server = { host: '127.0.0.1', port: Number(port) };
const tabletAddress = '127.0.0.1';
const running = () => Date.now() < until;

// Opens a connection from `localAddress` with `open`, and another each time
// the server closes it, until the run ends.
function keepOpen(localAddress, open) {
    const socket = open(localAddress);
    socket.on('error', () => {});
    socket.on('close', () => {
        if (running())
            setTimeout(() => keepOpen(localAddress, open), 20);
    });
    setTimeout(() => socket.destroy(), until - Date.now());
}

const floods = {
    none: null,
    'kept-alive': (localAddress) => {
        const socket = tls.connect({ ...server, localAddress, rejectUnauthorized: false });
        socket.on('secureConnect', () => socket.write('GET /api/i18n/locale HTTP/1.1\r\nHost: x\r\n\r\n'));
        socket.on('data', () => {});
        return socket;
    },
    trickle: (localAddress) => {
        const socket = tls.connect({ ...server, localAddress, rejectUnauthorized: false });
        socket.on('secureConnect', () => {
            socket.write('POST /api/auth HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n');
            const drip = setInterval(() => (socket.writable ? socket.write('x') : clearInterval(drip)), 1000);
            socket.on('close', () => clearInterval(drip));
        });
        socket.on('data', () => {});
        return socket;
    },
    unread: (localAddress) => askUnread(localAddress, '/api/deliveries'),
    'unread-lists': (localAddress) =>
        askUnread(localAddress, longLists[Number(localAddress.split('.')[3]) % longLists.length]),
};

const longLists = [
    '/api/deliveries',
    '/api/sales',
    '/api/lot-storage',
    '/api/own-foods/productions',
    '/api/traceability/internal-lots',
];

// Asks for a whole list with the token and reads none of it.
function askUnread(localAddress, path) {
    const socket = tls.connect({ ...server, localAddress, rejectUnauthorized: false });
    socket.on('secureConnect', () => {
        socket.write(`GET ${path} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${process.env.QUORBEL_FLOOD_TOKEN}\r\n\r\n`);
        socket.pause();
    });
    return socket;
}

function startFlood(flood, addressCount, perAddress) {
    if (!(flood in floods))
        throw new Error(`unknown flood ${flood}`);
    if (!floods[flood])
        return;
    for (let address = 0; address < Number(addressCount); ++address) {
        for (let i = 0; i < Number(perAddress); ++i)
            keepOpen(`127.0.1.${address + 1}`, floods[flood]);
    }
}

const agent = new https.Agent({ keepAlive: true, maxSockets: 1, rejectUnauthorized: false });
function ask(token) {
    return new Promise((resolve) => {
        const began = performance.now();
        const request = https.get({ ...server, path: '/api/i18n/locale', agent, localAddress: tabletAddress,
                                    headers: { authorization: `Bearer ${token}` }, timeout: 5000 }, (response) => {
            response.resume();
            response.on('end', () => resolve(response.statusCode === 200 ? performance.now() - began : null));
        });
        request.on('timeout', () => request.destroy());
        request.on('error', () => resolve(null));
    });
}

function rss(serverPid, field) {
    const status = fs.readFileSync(`/proc/${serverPid}/status`, 'utf8');
    return Number(status.match(new RegExp(`${field}:\\s+(\\d+)`))[1]) / 1024;
}

const openFiles = (serverPid) => fs.readdirSync(`/proc/${serverPid}/fd`).length;

// The server's CPU time so far, in seconds (user and system).
function cpuSeconds(serverPid) {
    const fields = fs.readFileSync(`/proc/${serverPid}/stat`, 'utf8').split(') ')[1].split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100;
}

// A new tablet: its own connection from a fresh address, its first answer.
function askAsNewTablet(token, address) {
    return new Promise((resolve) => {
        const began = performance.now();
        const request = https.get({ ...server, path: '/api/i18n/locale', agent: false, localAddress: address,
                                    rejectUnauthorized: false, headers: { authorization: `Bearer ${token}` },
                                    timeout: 10000 }, (response) => {
            response.resume();
            response.on('end', () => resolve(response.statusCode === 200 ? performance.now() - began : null));
        });
        request.on('timeout', () => request.destroy());
        request.on('error', () => resolve(null));
    });
}

const percentile = (times, share) => {
    const sorted = [...times].sort((a, b) => a - b);
    return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))].toFixed(1) : '-';
};

function serverFigures(serverPid, cpuBefore, seconds, mostFiles) {
    const cores = (cpuSeconds(serverPid) - cpuBefore) / seconds;
    return `CPU ${cores.toFixed(2)} cores  RSS ${rss(serverPid, 'VmRSS').toFixed(0)} MiB`
        + ` (peak ${rss(serverPid, 'VmHWM').toFixed(0)} MiB)  files ${openFiles(serverPid)}`
        + (mostFiles === undefined ? '' : ` (most ${mostFiles})`);
}

async function measureTablet(token, serverPid) {
    const began = performance.now();
    const cpuBefore = cpuSeconds(serverPid);
    let mostFiles = openFiles(serverPid);
    const newTablets = [];
    let newAsked = 0;
    const sampler = setInterval(() => {
        mostFiles = Math.max(mostFiles, openFiles(serverPid));
        const address = `127.0.0.${10 + (newAsked++ % 200)}`;
        askAsNewTablet(token, address).then((took) => newTablets.push(took));
    }, 1000);
    const times = [];
    let asked = 0;
    while (running()) {
        ++asked;
        const took = await ask(token);
        if (took !== null)
            times.push(took);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    clearInterval(sampler);
    const seconds = (performance.now() - began) / 1000;
    const answeredNew = newTablets.filter((took) => took !== null);
    console.log(`answered ${times.length}/${asked}  p50 ${percentile(times, 0.5)} ms  p99 ${percentile(times, 0.99)} ms`
                + `  new tablets ${answeredNew.length}/${newTablets.length} first answer p50 ${percentile(answeredNew, 0.5)}`
                + ` max ${percentile(answeredNew, 1)} ms  ${serverFigures(serverPid, cpuBefore, seconds, mostFiles)}`);
    agent.destroy();
    process.exit(0);
}

async function measureAfter(seconds, serverPid) {
    const cpuBefore = cpuSeconds(serverPid);
    await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
    console.log(`${' '.repeat(11)}${seconds} s after: ${serverFigures(serverPid, cpuBefore, Number(seconds))}`);
}

if (side === 'flood')
    startFlood(rest[0], rest[1], rest[2]);
else if (side === 'after')
    await measureAfter(rest[0], rest[1]);
else
    await measureTablet(rest[1], rest[2]);
