// net_client.cpp - a client of a network game: the whole run of a game
// started with --join, on the main thread in place of the front end. It runs
// no rule of the game: it shows the host's frames, plays the host's sounds
// and sends its player's controls, which drive a joystick seat on the host.
#include <allegro.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <enet/enet.h>
#include "net_client.h"
#include "drawing.h"
#include "loader.h"
#include "layout.h"
#include "main.h"
#include "net_link.h"
#include "net_wire.h"
#include "sfx.h"
#include "joystick.h"
#include "pack_digest.h"
#include "meet_wire.h"
#include "net_meet.h"

char join_host[256];
bool join_ipv6;
int join_port = NET_DEFAULT_PORT;
char join_code[JOIN_CODE_MAX + 1];
int client_seat = -1;

enum {
    ANSWER_MS = 5000,   // a host that does not answer a join in this time is none
    SILENT_MS = 700,    // a host not heard from in this time is gone
    CONTROLS_MS = 50,   // the controls are sent at every change and at least this often
    SAYING_MS = 500,    // how long a last word stays on the screen
    REFUSED_MS = 3000,  // and a refusal, long enough to be read
    NOT_MET_MS = 1500,  // an invite that finds no host: the whole within 5 s
};

static long now_ms()
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A few lines in the middle of the screen, on the game's background.
static void say(const char *first, const char *second = NULL)
{
    fill(buffer, background_colour());
    int y = buffer->h / 2 - text_height(font1);
    for (const char *line : {first, second})
        if (line) {
            text(buffer, font1, line, (buffer->w - text_length(font1, line)) / 2, y,
                 makecol(0, 0, 100));
            y += text_height(font1) + 6;
        }
    present_frame();
}

// The player's controls: player 1's keys, and the first joystick as well.
static controls_msg controls_now()
{
    controls_msg m = {0, 0, 0, 0};
    poll_joystick();
    const JOYSTICK_INFO &stick = joy[0];
    bool left = key[KEY_LEFT] || stick.stick[0].axis[0].d1;
    bool right = key[KEY_RIGHT] || stick.stick[0].axis[0].d2;
    bool up = key[KEY_UP] || stick.stick[0].axis[1].d1;
    bool down = key[KEY_DOWN] || stick.stick[0].axis[1].d2;
    m.x = right - left;
    m.y = down - up;
    for (int b = 0; b < 8 && b < stick.num_buttons; b++)
        if (stick.button[b].b)
            m.buttons |= 1u << b;
    if (key[KEY_RCONTROL])
        m.buttons |= 1u << 3;
    return m;
}

// ------------------------------------------------ its own lines, over the frame

// Under the host's banner (three lines from the top left corner), in its
// font and colour; short enough to stay clear of the title's logo and the
// side selection's row of fighters.
enum { CORNER_X = 5, CORNER_Y = 3 + 16 * 3, CORNER_LINE = 16 };

void draw_client_lines(BITMAP *dst, int screen)
{
    if (client_seat < 0 || (screen != SCREEN_TITLE && screen != SCREEN_SIDES))
        return;
    int blue = makecol(0, 0, 100), y = CORNER_Y;
    if (screen == SCREEN_TITLE) {
        // the title takes the first stick's fourth button: this seat's own
        // only in place 3
        text(dst, font1,
             client_seat == 0 ? "Right Ctrl or fourth button plays"
                              : "The host's ENTER, or place 3, plays",
             CORNER_X, y, blue);
        y += CORNER_LINE;
    }
    textf(dst, font1, CORNER_X, y, blue, "You are place %d", place_of_seat(client_seat));
    if (screen == SCREEN_SIDES) {
        // left of its row's stick (drawn at x = 55, from the row's line down)
        int row = slot_row_y(client_seat + 2);
        text(dst, font1, "you", 58 - text_length(font1, "you"), row + 18, blue);
    }
}

// The screen of the frame being shown, for the lines over it.
static int frame_screen;
static void lines_over(BITMAP *dst) { draw_client_lines(dst, frame_screen); }

// ----------------------------------------------------------- frames in

// The frames the host may tell the next one against.
static kept_frame kept[KEPT_FRAMES];
static uint32_t shown; // the newest frame shown

// A frame from the host: shown when it is newer than the last one shown.
static bool frame_in(const uint8_t *data, size_t n)
{
    frame_msg m;
    static std::vector<uint8_t> steps; // room for the largest, made once
    if (!decode_frame(data, n, m) || m.number <= shown)
        return false;
    const kept_frame &base = kept[m.base % KEPT_FRAMES];
    if ((m.base && base.number != m.base) ||
        !unsqueeze_steps(m.data, m.size, m.base ? &base.steps : NULL, steps))
        return false;
    frame_screen = m.screen;
    if (!show_frame(steps.data(), steps.size(), lines_over))
        return false;
    shown = m.number;
    kept_frame &k = kept[m.number % KEPT_FRAMES];
    k.number = m.number;
    k.steps.assign(steps.begin(), steps.end());
    return true;
}

static bool sound_in(const uint8_t *data, size_t n)
{
    sound_msg m;
    if (!decode_sound(data, n, m))
        return false;
    if (m.call == PLAY_SOUND)
        play_sound(m.num);
    else if (m.call == PLAY_MUSIC)
        play_music(m.num);
    else
        stop_music(m.num);
    return true;
}

bool host_message_in(const uint8_t *data, size_t n)
{
    uint32_t newest;
    switch (message_type(data, n)) {
    case MSG_FRAME: return frame_in(data, n);
    case MSG_SOUND: return sound_in(data, n);
    case MSG_ALIVE: return decode_alive(data, n, newest);
    default: return false;
    }
}

void forget_frames()
{
    for (kept_frame &k : kept)
        k = kept_frame();
    shown = 0;
}

static const char *why_refused(int why)
{
    switch (why) {
    case REFUSED_CODE: return "The join code is wrong.";
    case REFUSED_FULL: return "The game is full: no joystick place is free.";
    case REFUSED_PACKS: return "This game's packs differ from the host's.";
    case REFUSED_AWAY: return "The host has sent this game away.";
    default: return "This game's version differs from the host's.";
    }
}

// Says why the game ends, leaves it on the screen a moment, and gives the
// exit status.
static int ending(int status, long ms, const char *first, const char *second = NULL)
{
    std::fprintf(stderr, "detonix: %s%s%s\n", first, second ? " " : "", second ? second : "");
    say(first, second);
    wait_ms((unsigned)ms);
    return status;
}

// The invite's path to the host, or the message that ends the game.
static int find_by_invite(ENetHost *link, ENetAddress &address, turn_relay &relay, char *where,
                          size_t room)
{
    std::string invite = invite_text(join_invite);
    read_join_code(invite.c_str(), join_code); // the invite is the join code too
    std::snprintf(where, room, "%s", invite.c_str());
    say("Looking up the invite", where);
    meet_path path;
    std::string why = meet_find_path(link, join_invite, path, relay);
    if (!why.empty()) {
        size_t cut = why.find('\n');
        std::string first = why.substr(0, cut);
        std::string second = cut == std::string::npos ? "" : why.substr(cut + 1);
        return ending(1, NOT_MET_MS, first.c_str(), second.empty() ? NULL : second.c_str());
    }
    address = path.to;
    std::printf("Found the host of %s through %s in %ld ms\n", where, path.how, path.took_ms);
    std::fflush(stdout);
    return -1;
}

int play_as_client()
{
    char where[300];
    std::snprintf(where, sizeof where, join_ipv6 ? "[%s]:%d" : "%s:%d", join_host, join_port);
    if (join_ipv6)
        return ending(1, REFUSED_MS, "IPv6 addresses are not supported:", where);
    ENetAddress address;
    // (bound at once when by invite: the meeting point hears of its port)
    ENetHost *link = join_invite ? open_port(0, 1, MOST_FRAME_MESSAGE) : open_link(MOST_FRAME_MESSAGE);
    turn_relay relay;
    if (link && join_invite) {
        int status = find_by_invite(link, address, relay, where, sizeof where);
        if (status >= 0) {
            turn_stop(relay);
            enet_host_destroy(link);
            return status;
        }
    } else if (!link || enet_address_set_host(&address, join_host) != 0) {
        if (link)
            enet_host_destroy(link);
        return ending(1, REFUSED_MS, "No game can be reached at", where);
    } else {
        address.port = (enet_uint16)join_port;
    }
    if (!link)
        return ending(1, REFUSED_MS, "No game can be reached at", where);
    say("Joining the game at", where);

    join_msg join = join_msg();
    join.version = PROTOCOL_VERSION;
    packs_digest(join.digest);
    std::memcpy(join.code, join_code, sizeof join.code);

    int status = -1;
    ENetPeer *host = NULL; // none while it knocks for its ticket
    bool connected = false, joined = false;
    long started = now_ms(), heard = started, controls_at = 0, knocked = -KNOCK_AGAIN_MS;
    controls_msg sent = {0, 0, 0, 0};
    while (status < 0) {
        long now = now_ms();
        if (!host) {
            uint32_t ticket;
            if (now - knocked >= KNOCK_AGAIN_MS) {
                knock(link, address);
                knocked = now;
            }
            wait_on(link, -1, 2);
            if (ticket_in(link, address, ticket)) {
                host = enet_host_connect(link, &address, NET_CHANNELS, ticket);
                if (!host)
                    status = ending(1, REFUSED_MS, "No game can be reached at", where);
            } else if (key[KEY_ESC]) {
                status = 0;
            } else if (now - started > ANSWER_MS) {
                status = ending(1, REFUSED_MS, "No game answers at", where);
            }
            continue;
        }
        wait_on(link, -1, 2); // a key goes out within 2 ms of being seen
        ENetEvent ev;
        while (status < 0 && enet_host_service(link, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                connected = true;
                wire_writer w;
                encode_join(w, join);
                send_to(host, CHANNEL_SURE, w);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                status = connected && joined
                             ? ending(0, SAYING_MS, "The host has left the game.")
                             : ending(1, REFUSED_MS, "No game answers at", where);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                const uint8_t *data = ev.packet->data;
                size_t n = ev.packet->dataLength;
                int seat, why;
                // only what the host could have sent shows that it is there
                if (decode_refuse(data, n, why)) {
                    status = why == REFUSED_AWAY
                                 ? ending(1, REFUSED_MS, why_refused(why))
                                 : ending(1, REFUSED_MS, "The host refused to let this game join:",
                                          why_refused(why));
                } else if (!joined && decode_welcome(data, n, seat)) {
                    joined = true;
                    client_seat = seat;
                    heard = now_ms();
                    std::printf("Joined the game at %s: joystick place %d\n", where, place_of_seat(seat));
                    std::fflush(stdout);
                } else if (joined && host_message_in(data, n)) {
                    heard = now_ms();
                }
                enet_packet_destroy(ev.packet);
            }
        }
        if (status >= 0)
            break;
        now = now_ms();
        if (key[KEY_ESC]) {
            // leaving: the host lets the seat go at once
            enet_peer_disconnect(host, 0);
            for (int i = 0; i < 20 && enet_host_service(link, &ev, 10) >= 0; i++)
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT)
                    break;
            status = 0;
        } else if (!joined && now - started > ANSWER_MS) {
            status = ending(1, REFUSED_MS, "No game answers at", where);
        } else if (joined && now - heard > SILENT_MS) {
            status = ending(0, SAYING_MS, "The host has left the game.");
        } else if (joined) {
            controls_msg c = controls_now();
            c.seen = shown;
            bool changed = c.x != sent.x || c.y != sent.y || c.buttons != sent.buttons;
            if (changed || c.seen != sent.seen || now - controls_at >= CONTROLS_MS) {
                wire_writer w;
                encode_controls(w, c);
                send_to(host, CHANNEL_FAST, w);
                enet_host_flush(link);
                sent = c;
                controls_at = now;
            }
        }
    }
    if (host)
        enet_peer_reset(host);
    enet_host_destroy(link);
    turn_stop(relay);
    return status;
}
