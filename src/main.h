// main.h - what the game's modules share, one section per source file.
// detonix.h, bomb.h and bonus.h hold the two game objects and the bonus record.
#ifndef MAIN_H
#define MAIN_H

#include <allegro.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>
#include "bonus.h"
#include "drawing.h"

class DETONIX;
struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

// ================================================================ main
// Start-up, back buffer, scene flags, the round frame and
// referee, the match and the title menu.

extern int scrW; // the size of the game's window (the screen); every frame
extern int scrH; // is stretched onto its 4 : 3 frame (picture_frame)

// Scene flags: written on one thread, polled on the other.
// Raising one also wakes the main thread's wait at once, so that wait can
// sleep until then instead of polling.
struct scene_flag : std::atomic<bool> {
    scene_flag() : std::atomic<bool>(false) {}
    bool operator=(bool raised);
};
extern scene_flag quitscene;  // the current scene has finished
extern scene_flag quitmaster; // the running match is to end
extern scene_flag quitall;    // the program is to end
// The main thread's wait in the scene pattern: returns once flag (or other)
// is raised, sleeping until then.
void wait_for(const scene_flag &flag, const scene_flag *other = NULL);
extern int game_round;               // round number shown on the round card

extern BITMAP *buffer; // the 630 x 450 back buffer every screen is drawn into

// How the main thread pauses (rest); the tests swap it for a recorder.
extern void (*wait_ms)(unsigned int ms);
// The clock every srand seed is taken from (time); the tests swap it to
// record a round's seeds and to play the round again from them.
extern time_t (*seed_clock)(time_t *t);

int _mangled_main();
void init();
void deinit();
// Round frame (25 ms handler) and the referee.
void render_ingame();
void render_round(); // the frame's drawing and flame and bonus checks, unpresented
void render_detonix(int slot);
bool check_dead(int slot);
void check_bonus(int slot);
int check_winner(); // 40 going on, 50 no winner, else the winner's slot

// Match: rounds, scoring and finale (main thread).
void play_match();
void setup_round();       // music, arena, fighters, round card
bool run_round();         // the round's handlers until decided; false on ESC
void finish_round();      // score, no-winner card, celebration
void show_round();
int check_finale();       // slot that reached the winning score, or 50
void render_winner(int type);

// Title menu (25 ms handler) and the front-end loop.
void render_menu();
void front_end_loop();
// The front-end screen the presented frames are of, which a network host
// tells its clients: set by the front-end loop around the title and the side
// selection, SCREEN_OTHER the rest of the time.
enum { SCREEN_OTHER, SCREEN_TITLE, SCREEN_SIDES, SCREEN_KINDS };
extern std::atomic<int> front_screen;

// ================================================================ stop
// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game from any screen (a thread
// of their own), by the signal itself.
void catch_stop_signals(); // first thing at start-up, before any thread
// Run on the signals' own thread once a stop signal has come, before the
// game ends by it: what must not outlive the game (the router's mapping).
extern void (*on_stop_signal)();
// A crash ends the game by the system's own action, not the library's
// shutdown; right after allegro_init, which installs that shutdown.
void leave_crashes_to_the_system();

// ============================================================= desktop
// The player's desktop, left as it is: no monitor's mode is ever changed.

// The primary monitor's place and size on the X screen (the whole screen
// when the server reports no monitors); false without a display.
bool primary_monitor(screen_area &monitor);
// Once set_gfx_mode has made the game's window: moves it onto the monitor
// without a frame and asks a window manager to show it full screen (with
// monitor NULL it stays where it is, a plain window); then raises it and
// gives it the keyboard.
void take_the_desktop(const screen_area *monitor);

// ============================================================= options
// The command line: a table of options, each with its line in the usage.

struct game_option {
    const char *name;  // "--window"
    const char *value; // what its value is called in the usage; NULL: it takes none
    const char *help;  // its line in the usage
    // Takes the value (NULL for an option without one); false when it is
    // not one the option takes. A NULL take is --help itself.
    bool (*take)(const char *value);
};
extern const game_option options[]; // ends with an entry of NULL name

extern bool windowed;   // --window: a window of 1024 x 768, not full screen
extern bool port_given; // --port
extern bool no_router_given; // --no-router (ask_router, net_router.h)

// Reads the command line against a table of options. False when the program
// is to end at once with `status`: 0 after --help (the usage on standard
// output), 2 after anything the table does not take (what, and the usage,
// on standard error).
bool read_options(int argc, char **argv, int &status, const game_option *table = options);
// The options read go together (a join with its code, no host and join at
// once); false, with status 2, what is wrong and the usage on standard
// error, when not.
bool options_fit(int &status);

// ============================================================== inputs
// The round's control and movement ticks.

void keyboard();   // 30 ms: computer steering, joysticks, every keyscan
void moveeffect(); // 8 ms: every fighter in play glides towards its cell

// ============================================================ joystick
// The game's own joystick driver: six seats, joy[0] .. joy[5], steering the
// places 3 to 8. A stick (a Linux joystick, jsN in /dev/input or /dev) takes
// the lowest free seat when it is found, at any screen, and keeps it until
// it is pulled out, which releases every axis and button of the seat at
// once. New sticks are looked for twice a second, from poll_joystick.

enum { SEATS = 6 };
enum { STICK_FOLDERS = 2, STICK_NUMBERS = 32 }; // js0 .. js31 in each folder

extern const char *stick_folders[STICK_FOLDERS]; // where sticks are looked for
// How the driver asks a device whether it is a joystick (ioctl); the tests
// answer for the FIFOs that stand in for sticks.
extern int (*stick_ioctl)(int fd, unsigned long request, void *arg);
// The clock the looks for new sticks are timed by, in milliseconds; the
// tests move it on.
extern long long (*stick_clock)();

// In place of install_joystick: the driver above, installed through the
// library (poll_joystick and joy[] as ever); false if the library refuses.
bool install_sticks();
// A stick or a network player holds the seat.
bool seat_taken(int seat);

// A network player's seat: the lowest free one (not held by a stick), or -1
// when all six are taken. The three calls are safe from any thread.
int take_remote_seat();
// The network player's controls: x and y each -1, 0 or 1 (left and up are
// -1), buttons one bit each (bit 3 = the fourth button); shown in joy[seat]
// from the next poll_joystick on, exactly as a stick held so shows.
void feed_remote_seat(int seat, int x, int y, unsigned buttons);
// The seat is free again; every axis and button released at once (from the
// next poll).
void free_remote_seat(int seat);

// ============================================================== matris
// The arena: 21 columns x 15 rows of 30-pixel cells, indexed [column][row].

enum { MAT_W = 21, MAT_H = 15, CELL = 30 };

extern char matris[MAT_W][MAT_H];       // 0 wall, 1 brick, 2 floor, 99 bomb
extern bool burnedmatris[MAT_W][MAT_H]; // burning in this round frame
extern bool bombedmatris[MAT_W][MAT_H]; // a live bomb lies here
extern char bonusmatris[MAT_W][MAT_H];  // 0 none, 1 flames, 2 bomb, 3 speed
extern BITMAP *PR_matris;               // walls and bricks as the round began

void clean_all_matrix();
void prepare_matris();
void prepare_wall();
void matrix_prerender();
void matrix_render(BITMAP *dest);
void bonus_render(BITMAP *dest);

// ================================================================== AI
// Computer steering through the fighter's virtual controls.

enum { NO_THREAT, INLEFT, INRIGHT, INUP, INDOWN, INSIDE };

extern bool wantleft, wantright, wantup, wantdown;

void AI_calculation(DETONIX *f);
int check_nearbomb(DETONIX *f);
void getaway_bomb(DETONIX *f);
void follow_action(DETONIX *f, int rands);
void follower(DETONIX *f);

// ======================================================== select_scene
// Roster, side selection, winning score and start positions.

struct positions {
    int x;
    int y;
};

extern int player[8];        // side of each slot, 0..8; 4 = no side
extern bool playertypes[8];  // the computer steers the slot
extern int backup_player[8]; // the roster at the last prepare_players
extern bool backup_playertypes[8];
extern positions position[8]; // regular start cells
extern int winingscore;       // round wins that end the match, 1..20
extern bool randompos;        // random start cells instead of the table
extern int mx, mi;            // side-selection bubble: column and picture

void prepare_select_scene();
void try_select_plus(int pl);
void try_select_minus(int pl);
bool prepare_players(bool frombackup);

void side_select_scene(); // 80 ms handler
// The side selection's picture as the roster, the bubble and the preview
// step stand, drawn within buffer's clipping rectangle.
void draw_sides();
void scan_sides();
int image_selector(int count);
void select_winingscore(); // main thread
BITMAP *heading_panel();   // panel1 squeezed under the side selection's heading

// ============================================================= choices
// The choices of the last confirmed side selection and winning-score screen,
// kept between runs in choices_folder/choices and offered at every side
// selection and winning-score screen.

struct choices {
    int side[8];      // each place's side as confirmed, 0..8, 4 = none
    bool computer[8]; // the places the computer plays (their side is 4)
    int winingscore;  // 1..20
    bool randompos;   // "Random" start positions
};
extern const choices default_choices; // every side 4, 3, "Regular"
extern choices kept_choices;          // the last confirmed, or the defaults

// $XDG_CONFIG_HOME/detonix, else $HOME/.config/detonix; empty (nothing is
// kept) when neither is set to an absolute folder.
std::string find_choices_folder();
extern std::string choices_folder; // where they are kept; empty: nowhere

// kept_choices from the file; the defaults and one line on standard error
// when it is missing, unreadable, too large, garbled or out of range.
void load_choices();
// The roster, winning score and mode as just confirmed into kept_choices,
// then into the file, whole or not at all; false (and one line on standard
// error) when it cannot be written.
bool keep_choices();
// A choices file's text and back; parse_choices is false, with the reason,
// for anything but the text of choices a side selection can confirm.
std::string format_choices(const choices &c);
bool parse_choices(const std::string &text, choices &out, std::string &why);

// ============================================================== loader
// The nine image packs and the sound pack, addressed by object index.

extern const char *pack_password; // build setting, overridable at run time

extern DATAFILE *data, *data2, *data3, *data4, *data5, *data6, *data7, *data8,
    *data9, *data10;

extern BITMAP *whitedetonix[20], *blackdetonix[20], *pinkdetonix[20],
    *graydetonix[20], *greendetonix[20], *reddetonix[20], *bluedetonix[20],
    *yellowdetonix[20];

extern BITMAP *brick[10];
extern BONUS_FRAME BONUS[10];
extern BITMAP *ghost;
extern BITMAP *intro[3];
extern BITMAP *menu[4];
extern FONT *font1;
extern BITMAP *kb_image[4];
extern BITMAP *ticker[3];
extern BITMAP *panel1;
extern BITMAP *conversation[10];
extern BITMAP *messages[5];

bool load_detonix_images(); // the eight colour packs
bool load_general_images(); // pack3.dat: every other picture and the font
bool load_sounds();         // sfx.dat

// ========================================================== pack_check
// A pack read once, under the password already handed over, as the library
// will read it: true when the library can load it whole (with at least
// `needed` objects) without reading past an end, allocating more than the
// file could fill or writing past what it allocated.

bool pack_is_whole(const char *file, int needed);
extern const char *pack_refusal; // what the last refused pack broke ("" if none)
// The largest block the library may allocate for the last pack checked:
// what its file can fill, and the library's own buffers.
extern int64_t pack_largest_block;

// ================================================================= sfx
// Sound effects and music by index, over SDL2_mixer.

extern Mix_Chunk *sample[10]; // effects 0..3
extern Mix_Music *music[10];  // music 0 (title) and 1 (round), played from the pack's memory

// Sees every call below as it is made, device or not (the tests record them
// here, as wait_ms records the pauses); none by default.
enum sound_call { PLAY_SOUND, PLAY_MUSIC, STOP_MUSIC };
extern void (*sound_heard)(sound_call call, int num);
// The same for a network host, which passes every call on to its clients.
extern void (*sound_sent)(sound_call call, int num);

void fmod_initialize();
void create_sounds(DATAFILE *pack); // load_sounds' second half: sfx.dat's objects
void play_sound(int sound_num);
void play_music(int sound_num);
void stop_music(int sound_num);

// ============================================================ net_wire
// The network messages: plain structs, each encoded by one function and
// decoded by another that checks every read, every size and every value.

enum {
    PROTOCOL_VERSION = 3,
    JOIN_CODE_MIN = 6,          // letters and digits a host's own code has at least
    JOIN_CODE_MAX = 16,         // letters and digits
    DEFAULT_CODE_LENGTH = 8,    // 40 bits: 8 of 32 letters and digits
    DIGEST_BYTES = 8,           // the packs' digest
    MOST_JOIN_BYTES = 3 + DIGEST_BYTES + 1 + JOIN_CODE_MAX, // the longest join
    MOST_CONTROLS_BYTES = 8,    // controls are this long, always
    // a frame's compressed steps: never more than its steps could take
    // compressed on their own (zlib's bound), so that every frame the
    // recorder keeps fits
    MOST_FRAME_PACKET = MOST_FRAME_STEPS + MOST_FRAME_STEPS / 1000 + 64,
    MOST_FRAME_MESSAGE = 10 + MOST_FRAME_PACKET, // a frame's message, with its head
    KNOCK_BYTES = 24,           // a knock, never shorter than its answer
    TICKET_BYTES = 9,
};
enum net_message {
    MSG_JOIN = 1, MSG_WELCOME, MSG_REFUSE, MSG_CONTROLS, MSG_FRAME, MSG_SOUND, MSG_ALIVE
};
enum refusal { REFUSED_CODE = 1, REFUSED_FULL, REFUSED_PACKS, REFUSED_PROTOCOL, REFUSED_AWAY };

// Reads that fail, and keep failing, once past the end.
struct wire_reader {
    const uint8_t *p;
    size_t left;
    bool ok;
    wire_reader(const uint8_t *p, size_t n) : p(p), left(n), ok(true) {}
    bool u8(unsigned &v);
    bool u16(unsigned &v);
    bool u32(uint32_t &v);
    bool s8(int &v);
    bool s16(int &v);
    bool take(const uint8_t *&at, size_t n); // n bytes, left where they are
};
struct wire_writer {
    std::vector<uint8_t> out;
    void u8(unsigned v);
    void u16(unsigned v);
    void u32(uint32_t v);
    void bytes(const void *data, size_t n);
};

struct join_msg {
    int version;
    uint8_t digest[DIGEST_BYTES];
    char code[JOIN_CODE_MAX + 1];
};
struct controls_msg {
    int x, y;         // -1, 0, 1: left/up, none, right/down
    unsigned buttons; // a bit each; bit 3 is the fourth button
    uint32_t seen;    // the newest frame the client has
};
struct frame_msg {
    uint32_t number;
    uint32_t base;       // the frame it is compressed against, 0 for none
    int screen;          // the front-end screen it is of (SCREEN_OTHER ..)
    const uint8_t *data; // the compressed steps, inside the packet
    size_t size;
};
struct sound_msg {
    int call; // a sound_call
    int num;
};

int message_type(const uint8_t *p, size_t n); // 0 for an empty message
bool join_code_valid(const char *code); // 1 to JOIN_CODE_MAX capitals and digits
// A code as a player types it (either case, dashes anywhere) in its one
// form: capitals and digits; false when anything else is left.
bool read_join_code(const char *typed, char code[JOIN_CODE_MAX + 1]);
// A code grouped for reading, four by four: "K7Q2-X9AB".
std::string grouped_code(const char *code);
void encode_join(wire_writer &w, const join_msg &m);
bool decode_join(const uint8_t *p, size_t n, join_msg &m); // another version: only that is read
void encode_welcome(wire_writer &w, int seat);
bool decode_welcome(const uint8_t *p, size_t n, int &seat);
void encode_refuse(wire_writer &w, int why);
bool decode_refuse(const uint8_t *p, size_t n, int &why);
void encode_controls(wire_writer &w, const controls_msg &m);
bool decode_controls(const uint8_t *p, size_t n, controls_msg &m);
void encode_frame(wire_writer &w, uint32_t number, uint32_t base, int screen, const uint8_t *data,
                  size_t n);
bool decode_frame(const uint8_t *p, size_t n, frame_msg &m);
void encode_sound(wire_writer &w, const sound_msg &m);
bool decode_sound(const uint8_t *p, size_t n, sound_msg &m);
// The host's word that it is there, when it has nothing else to send, with
// the newest frame it has.
void encode_alive(wire_writer &w, uint32_t newest);
bool decode_alive(const uint8_t *p, size_t n, uint32_t &newest);
// Before ENet's handshake, outside ENet: a client knocks at the host's port
// and gets a ticket, which its handshake must carry. The ticket proves that
// the client reads what is sent to its address; the answer is never larger
// than the knock. Neither starts as an ENet datagram to the host can.
bool is_knock_or_ticket(const uint8_t *p, size_t n);
void encode_knock(wire_writer &w);
bool decode_knock(const uint8_t *p, size_t n, int &version);
void encode_ticket(wire_writer &w, uint32_t ticket);
bool decode_ticket(const uint8_t *p, size_t n, uint32_t &ticket);
// The punches of a path found through a meeting point (see net_meet.h).
void encode_probe(wire_writer &w, bool answer, uint32_t nonce);
bool decode_probe(const uint8_t *p, size_t n, bool &answer, uint32_t &nonce);
// A frame's steps compressed against those of the frame it is told against
// (NULL: on their own), and back again.
bool squeeze_steps(const std::vector<uint8_t> &steps, const std::vector<uint8_t> *base,
                   std::vector<uint8_t> &out);
bool unsqueeze_steps(const uint8_t *data, size_t n, const std::vector<uint8_t> *base,
                     std::vector<uint8_t> &steps);

// ============================================================ net_link
// The transport: one UDP port through ENet; channel 0 is reliable and
// ordered, channel 1 unreliable and sequenced.

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetAddress ENetAddress;
enum { NET_DEFAULT_PORT = 24380, CHANNEL_SURE = 0, CHANNEL_FAST = 1, NET_CHANNELS = 2 };

long net_clock(); // milliseconds, from an arbitrary start, never going back
bool net_start();                                           // ENet, once
ENetHost *open_port(int port, int peers, size_t most_packet); // a host's port
ENetHost *open_link(size_t most_packet);                    // a client's end
// False when ENet does not take the message (too large, or out of memory).
bool send_to(ENetPeer *peer, int channel, const wire_writer &w);
// A client's knock at the host's port (see encode_knock), before ENet's
// handshake, and the host's answer: ticket_in reads what has come to the
// link's socket, true once the ticket is among it. get_ticket knocks every
// KNOCK_AGAIN_MS until the ticket comes or ms have passed.
enum { KNOCK_AGAIN_MS = 250 };
void knock(ENetHost *link, const ENetAddress &host);
bool ticket_in(ENetHost *link, const ENetAddress &host, uint32_t &ticket);
bool get_ticket(ENetHost *link, const ENetAddress &host, int ms, uint32_t &ticket);
// Waits until the link has something to read, or `wake` (an eventfd; -1
// for none) is written, or ms have passed.
void wait_on(ENetHost *link, int wake, int ms);
void packs_digest(uint8_t digest[DIGEST_BYTES]); // of the packs in the working folder

// ============================================================ net_host
// The host of a network game: clients take joystick seats, and get every
// presented frame and every sound.

extern bool hosting;                       // --host
extern const char *hosting_error;          // why start_hosting could not
extern int host_port;                      // --port
extern char host_code[JOIN_CODE_MAX + 1]; // --code; a random one when empty
// Opens the port, prints where and how to join, and starts the network
// thread; false (with a line on standard error) when the port cannot be had.
bool start_hosting();
void stop_hosting(); // tells the clients the game is over
// The host's address, port and join code, in a corner of the title and the
// side selection (nothing when not hosting); start_hosting sets its lines,
// and an address of NULL takes them away.
void draw_host_banner(BITMAP *dst);
void set_host_banner(const char *address, int port, const char *code);

// ========================================================== net_client
// A client of a network game: the whole run of a game started with --join.

extern char join_host[256]; // --join HOST[:PORT] ([ADDRESS]:PORT), the host alone
extern bool join_ipv6;      // HOST is an IPv6 address, which the game cannot reach
extern int join_port;
extern char join_code[JOIN_CODE_MAX + 1]; // --code
int play_as_client(); // returns the exit status
extern int client_seat; // the joystick seat the host gave it (place - 3); -1 before
// What a client adds over the host's frame of the title or the side
// selection, on its own screen alone (the frame itself stays the host's):
// its place, on the title the keys that pass it from this machine, and on
// the side selection "you" beside its own row.
void draw_client_lines(BITMAP *dst, int screen);
// A frame, a sound or word that it is there from the host, checked whole
// before use: a newer frame is shown, a sound played; false for anything
// else.
bool host_message_in(const uint8_t *data, size_t n);
void forget_frames(); // as before the first frame

#endif
