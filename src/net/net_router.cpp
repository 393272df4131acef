// net_router.cpp - the home router's door for a host (see net_router.h).
#include "net_router.h"
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <mutex>
#include <natpmp.h>
#include <net/if.h>
#include <sstream>
#include <sys/select.h>
#include <thread>

// Gets a host's UDP port forwarded by the router and keeps it so until the game ends. router_open
// starts a detached thread, which runs ask: by_upnp, then by_natpmp, in up to two rounds, then a
// loop around renew. The mapping and the flags are shared with router_close, which may run on
// another thread; `lock` guards the hand-over and `changed` wakes both waits. `removed` decides
// who deletes a mapping: recorded before the flag is set, it is router_close's to delete; finished
// later, the thread's own. router_close does nothing unless router_open has run first.
bool ask_router = true;

// ------------------------------------------------------------- addresses

bool private_or_shared(uint32_t address)
{
    uint32_t a = ntohl(address);
    return (a >> 24) == 0 || (a >> 24) == 10 || (a >> 24) == 127 || (a >> 22) == (100u << 2 | 1) ||
           (a >> 16) == (169u << 8 | 254) || (a >> 20) == (172u << 4 | 1) ||
           (a >> 16) == (192u << 8 | 168) || (a >> 28) >= 14; // (and multicast, reserved)
}

static bool private_or_shared(const char *ip)
{
    // Text that does not parse counts as private, so the empty string of a router that gave no
    // address never passes for a public one.
    in_addr a;
    return inet_pton(AF_INET, ip, &a) != 1 || private_or_shared(a.s_addr);
}

// The interface the default route leaves by ("" when there is none).
static std::string default_interface()
{
    std::ifstream routes("/proc/net/route");
    std::string line, name, destination, gateway, flags, rest;
    std::getline(routes, line); // the heading
    while (std::getline(routes, line)) {
        std::istringstream f(line);
        if (f >> name >> destination && destination == "00000000")
            return name;
    }
    return "";
}

// A VPN's or a container's interface, by the names their software gives.
static bool tunnel_or_container(const char *name)
{
    static const char *const kinds[] = {"tun",     "tap", "wg",     "ppp",   "docker", "br-",
                                        "veth",    "virbr", "lxc",  "lxd",   "vboxnet", "vmnet",
                                        "zt",      "tailscale", "cni", "flannel", "podman", NULL};
    for (int i = 0; kinds[i]; i++)
        if (std::strncmp(name, kinds[i], std::strlen(kinds[i])) == 0)
            return true;
    return false;
}

std::vector<std::string> lan_addresses()
{
    std::string out_by = default_interface();
    // Three lists, so that each rank keeps the order in which the system names the interfaces.
    // With the default route by wlan0, and docker0 and eth0 also up, the result is wlan0's
    // address, eth0's, then docker0's.
    std::vector<std::string> first, then, last;
    ifaddrs *all;
    if (getifaddrs(&all) == 0) {
        for (ifaddrs *a = all; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET ||
                (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
                continue;
            char ip[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &((sockaddr_in *)a->ifa_addr)->sin_addr, ip, sizeof ip);
            (out_by == a->ifa_name              ? first
             : tunnel_or_container(a->ifa_name) ? last
                                                : then)
                .push_back(ip);
        }
        freeifaddrs(all);
    }
    first.insert(first.end(), then.begin(), then.end());
    first.insert(first.end(), last.begin(), last.end());
    if (first.empty())
        first.push_back("127.0.0.1");
    return first;
}

// ------------------------------------------------------------- the state

enum way { NO_WAY, BY_UPNP, BY_NATPMP };

static std::mutex lock;
static std::condition_variable changed;
// `closing` asks the thread to end, asking_done tells that ask has returned, and `removed` means
// that router_close has taken over the mapping. None of them goes back to false, so the router is
// opened once per process.
static bool started, closing, asking_done, removed;
static int our_port;
static std::string code_shown, public_at;
static int lease_s = ROUTER_LEASE_S;

// The mapping made (guarded by `lock`).
static way made_by = NO_WAY;
static int external_port;
static UPNPUrls urls;
static IGDdatas igd;
static char lan[64];

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string router_public()
{
    std::lock_guard<std::mutex> hold(lock);
    return public_at;
}

// Takes `lock` itself, and the mutex is not recursive: callers must have let go of it first.
static void known(const char *ip, int port, const char *how)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        public_at = std::string(ip) + ":" + std::to_string(port);
    }
    say("The router (%s) forwards UDP port %d to this machine; its public address is %s", how,
        port, ip);
    if (port != our_port)
        say("The router gave port %d in place of %d: players on the internet use %d", port,
            our_port, port);
    say("Players on the internet join with: detonix --join %s:%d --code %s", ip, port,
        code_shown.c_str());
}

static void shared_outside(const char *ip)
{
    say("The router's own outer address%s%s%s is private or shared (a second router, or the "
        "provider's carrier-grade NAT): players on the internet cannot join this host by its "
        "address",
        ip[0] ? " (" : "", ip, ip[0] ? ")" : "");
}

// ----------------------------------------------------------------- UPnP

enum outcome { NOTHING, MAPPED, SHARED, REFUSED };

static int upnp_add(const UPNPUrls &at, const IGDdatas &d, const char *client,
                    const char *external, const char *lease)
{
    char port[16];
    std::snprintf(port, sizeof port, "%d", our_port);
    return UPNP_AddPortMapping(at.controlURL, d.first.servicetype, external, port, client,
                               "Detonix", "UDP", NULL, lease);
}

// First a quick search for a gateway alone (about a second: devices of
// later versions answer it too), then one for every kind (a second each).
static outcome by_upnp(bool quick)
{
    static const char *const gateway[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                          NULL};
    int error = 0;
    UPNPDev *devices = quick ? upnpDiscoverDevices(gateway, 1000, NULL, NULL, UPNP_LOCAL_PORT_ANY,
                                                   0, 2, &error, 0)
                             : upnpDiscover(1000, NULL, NULL, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices)
        return NOTHING;
    UPNPUrls found;
    IGDdatas data;
    char here[64] = "";
    int valid = UPNP_GetValidIGD(devices, &found, &data, here, sizeof here);
    freeUPNPDevlist(devices);
    if (valid != 1 && valid != 2) { // none, or not a gateway
        if (valid)
            FreeUPNPUrls(&found);
        return NOTHING;
    }
    char ip[40] = "";
    // A failed query leaves ip empty, and shared_outside then prints its line without the
    // brackets. SHARED, unlike NOTHING, ends the rounds in ask.
    if (UPNP_GetExternalIPAddress(found.controlURL, data.first.servicetype, ip) != 0 ||
        valid == 2 || private_or_shared(ip)) {
        FreeUPNPUrls(&found);
        shared_outside(ip);
        return SHARED;
    }
    char port[16], lease[16];
    std::snprintf(port, sizeof port, "%d", our_port);
    std::snprintf(lease, sizeof lease, "%d", lease_s);
    int external = our_port;
    int r = upnp_add(found, data, here, port, lease);
    // The lease text becomes 0, which UPnP takes as no end, and stays so for the ports tried
    // below.
    if (r == 725) { // OnlyPermanentLeasesSupported: removed on the way out all the same
        std::snprintf(lease, sizeof lease, "0");
        r = upnp_add(found, data, here, port, lease);
    }
    // With our_port 7777 and both 7777 and 7778 taken, the second turn of this loop asks for 7779
    // and gets it; `external` and `port` then hold 7779, which renewal and removal need. Another
    // error ends the loop at once, and after 16 further ports the last conflict is reported as a
    // refusal.
    for (int i = 1; (r == 718 || r == 729) && i <= 16; i++) { // taken: the next ports
        external = our_port + i;
        std::snprintf(port, sizeof port, "%d", external);
        r = upnp_add(found, data, here, port, lease);
    }
    if (r != 0) {
        FreeUPNPUrls(&found);
        say("The router (UPnP) refused to forward UDP port %d: %s", our_port, strupnperror(r));
        return REFUSED;
    }
    bool ours;
    {
        std::lock_guard<std::mutex> hold(lock);
        // Tested and recorded under one hold of the lock, so router_close either finds the whole
        // mapping or has set `removed` first. Copying `found` hands its allocated strings to
        // `urls`: it must not be freed here once it is ours, since renew and router_close still
        // use it.
        ours = !removed;
        if (ours) {
            urls = found;
            igd = data;
            std::memcpy(lan, here, sizeof lan);
            made_by = BY_UPNP;
            external_port = external;
        }
    }
    if (!ours) { // the game ended meanwhile
        UPNP_DeletePortMapping(found.controlURL, data.first.servicetype, port, "UDP", NULL);
        FreeUPNPUrls(&found);
        return NOTHING;
    }
    known(ip, external, "UPnP");
    return MAPPED;
}

// -------------------------------------------------------------- NAT-PMP

// The answer to the request sent, within ms (libnatpmp sends it again as
// the protocol says); a NATPMP_ERR_* when none.
static int natpmp_answer(natpmp_t &n, natpmpresp_t &answer, int ms)
{
    // `end` bounds the whole exchange, while `wait` is the time until libnatpmp's next resend. The
    // shorter one goes to select: with 250 ms to the resend and 100 ms left, it waits 100 ms.
    // readnatpmpresponseorretry does the resending, so it is called after a timeout too.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (int tries = 0; tries < 64; tries++) {
        timeval wait;
        if (getnatpmprequesttimeout(&n, &wait) < 0)
            return NATPMP_ERR_NOPENDINGREQ;
        long left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return NATPMP_TRYAGAIN;
        if (wait.tv_sec * 1000 + wait.tv_usec / 1000 > left) {
            wait.tv_sec = left / 1000;
            wait.tv_usec = left % 1000 * 1000;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(n.s, &readable);
        select(n.s + 1, &readable, NULL, NULL, &wait);
        int r = readnatpmpresponseorretry(&n, &answer);
        if (r != NATPMP_TRYAGAIN)
            return r;
    }
    return NATPMP_TRYAGAIN;
}

static int natpmp_map(int external, int lifetime, natpmpresp_t &answer, int ms)
{
    natpmp_t n;
    if (initnatpmp(&n, 0, 0) < 0)
        return NATPMP_ERR_CANNOTGETGATEWAY;
    int r = sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, (uint16_t)our_port,
                                      (uint16_t)external, (uint32_t)lifetime);
    if (r >= 0)
        r = natpmp_answer(n, answer, ms);
    closenatpmp(&n);
    return r;
}

static outcome by_natpmp(int ms)
{
    natpmp_t n;
    if (initnatpmp(&n, 0, 0) < 0)
        return NOTHING;
    natpmpresp_t answer;
    int r = sendpublicaddressrequest(&n);
    if (r >= 0)
        r = natpmp_answer(n, answer, ms);
    closenatpmp(&n);
    if (r == NATPMP_ERR_NETWORKFAILURE) { // what a router says of an outer address it cannot use
        shared_outside("");
        return SHARED;
    }
    if (r < 0)
        return NOTHING;
    // The address is turned into text here, before natpmp_map writes its own answer over the same
    // union.
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &answer.pnu.publicaddress.addr, ip, sizeof ip);
    if (private_or_shared(answer.pnu.publicaddress.addr.s_addr)) {
        shared_outside(ip);
        return SHARED;
    }
    r = natpmp_map(our_port, lease_s, answer, ms);
    if (r < 0) {
        say("The router (NAT-PMP) refused to forward UDP port %d (%d)", our_port, r);
        return REFUSED;
    }
    // The router may pick another port than the one asked for; its choice counts from here on.
    int external = answer.pnu.newportmapping.mappedpublicport;
    bool ours;
    {
        std::lock_guard<std::mutex> hold(lock);
        ours = !removed;
        if (ours) {
            made_by = BY_NATPMP;
            external_port = external;
        }
    }
    if (!ours) { // the game ended meanwhile
        natpmp_map(0, 0, answer, 1000);
        return NOTHING;
    }
    known(ip, external, "NAT-PMP");
    return MAPPED;
}

// ------------------------------------------------------------ the thread

static void forget_mapping();

// The mapping again before its lease ends; false when the router did not
// take it.
static bool renew()
{
    // Asks for external_port, not our_port, so that players keep the address already printed.
    char port[16], lease[16];
    std::snprintf(port, sizeof port, "%d", external_port);
    std::snprintf(lease, sizeof lease, "%d", lease_s);
    natpmpresp_t answer;
    return made_by == BY_UPNP ? upnp_add(urls, igd, lan, port, lease) == 0
                              : natpmp_map(external_port, lease_s, answer, 2000) >= 0;
}

static void ask()
{
    static const int natpmp_ms[] = {300, 1500};
    outcome got = NOTHING;
    // The first round is short: a one-second UPnP search, then 300 ms for each NAT-PMP request;
    // the second is wider, with 1500 ms. A refusal or a shared address ends the rounds as a
    // success does, because a router did answer. `closing` is looked at after each round, so an
    // ending game does not sit through the second.
    for (int round = 0; round < 2 && got == NOTHING; round++) {
        got = by_upnp(round == 0);
        if (got == NOTHING)
            got = by_natpmp(natpmp_ms[round]);
        std::lock_guard<std::mutex> hold(lock);
        if (closing)
            return;
    }
    if (got == NOTHING) {
        std::string here = lan_addresses()[0];
        say("No router answered (UPnP, NAT-PMP): players on the internet cannot join yet. Forward "
            "UDP port %d on the router to this machine (%s)",
            our_port, here.c_str());
    }
    if (got != MAPPED)
        return;
    // renewed at half the lease until the end (the mapping is the thread's
    // own until router_close has taken it: `removed`)
    std::unique_lock<std::mutex> hold(lock);
    while (!closing) {
        // Half the lease in milliseconds: 3600 * 500 = 1,800,000 ms, thirty minutes. The predicate
        // ends the wait at once when router_close sets `closing`.
        if (changed.wait_for(hold, std::chrono::milliseconds(lease_s * 500), [] { return closing; }))
            break;
        // The lock is let go during the request, or a slow router would hold up router_close.
        hold.unlock();
        bool ok = renew();
        hold.lock();
        // router_close may have deleted the mapping while renew was creating it again. Its wait
        // then ran out with asking_done still false, so it left `urls` unfreed and this second
        // deletion can use them.
        if (removed) { // removed while it was renewed: removed again
            hold.unlock();
            forget_mapping();
            return;
        }
        if (!ok)
            say("The router did not renew the forwarding of UDP port %d; it is asked again in %d s",
                external_port, lease_s / 2);
    }
}

static void serve()
{
    ask();
    std::lock_guard<std::mutex> hold(lock);
    asking_done = true;
    changed.notify_all();
}

void router_open(int port, const char *code)
{
    if (!ask_router || started)
        return;
    our_port = port;
    code_shown = code;
    if (const char *s = getenv("DETONIX_ROUTER_LEASE")) { // for tests: a shorter lease
        int seconds = std::atoi(s);
        if (seconds >= 2 && seconds <= ROUTER_LEASE_S)
            lease_s = seconds;
    }
    started = true;
    // Exit handlers run in reverse order of registration, so this one runs before the statics
    // above are destroyed.
    std::atexit(router_close); // (the window closed ends the game by exit)
    std::thread(serve).detach();
}

// Asks the router to remove the mapping made.
static void forget_mapping()
{
    char port[16];
    std::snprintf(port, sizeof port, "%d", external_port);
    natpmpresp_t answer;
    if (made_by == BY_UPNP)
        UPNP_DeletePortMapping(urls.controlURL, igd.first.servicetype, port, "UDP", NULL);
    else if (made_by == BY_NATPMP)
        natpmp_map(0, 0, answer, 1000); // a lifetime of 0: gone
}

void router_close()
{
    std::unique_lock<std::mutex> hold(lock);
    if (!started || removed)
        return;
    closing = true;
    changed.notify_all();
    // an answer still under way, a second at most: a mapping made after that
    // is removed by the thread itself
    bool done = changed.wait_for(hold, std::chrono::seconds(1), [] { return asking_done; });
    // From here a mapping not yet recorded is the thread's to delete. The flag is set before the
    // lock is let go, so a second caller returns at once, and the slow request to the router
    // happens outside the lock.
    removed = true;
    hold.unlock();
    forget_mapping();
    // Freed only when the thread has finished: without `done` it may still be inside renew, using
    // these strings.
    if (done && made_by == BY_UPNP)
        FreeUPNPUrls(&urls);
}
