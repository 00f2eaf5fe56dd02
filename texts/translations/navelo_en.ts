<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="cs">
<context>
    <name>CliTexts</name>
    <message>
        <source> s</source>
        <comment>seconds after a value</comment>
        <translation> s</translation>
    </message>
    <message>
        <source>Neznámý příkaz %1</source>
        <translation>Unknown command %1</translation>
    </message>
    <message>
        <source>Neznámá volba %1</source>
        <translation>Unknown option %1</translation>
    </message>
    <message>
        <source>Chybná příkazová řádka: %1</source>
        <translation>Invalid command line: %1</translation>
    </message>
    <message>
        <source>Volba %1 patří jen k příkazům %2</source>
        <translation>The option %1 belongs only to the commands %2</translation>
    </message>
    <message>
        <source>Volba %1 patří jen k příkazu %2</source>
        <translation>The option %1 belongs only to the command %2</translation>
    </message>
    <message>
        <source>Volba %1 nepatří k příkazu %2</source>
        <translation>The option %1 does not belong to the command %2</translation>
    </message>
    <message>
        <source>Příkaz %1 potřebuje %2</source>
        <translation>The command %1 needs %2</translation>
    </message>
    <message>
        <source>Nadbytečný argument %1</source>
        <translation>Extra argument %1</translation>
    </message>
    <message>
        <source>Příkaz write potřebuje buď SOUBOR, nebo --set KLÍČ=HODNOTA, ne obojí</source>
        <translation>The command write needs either FILE or --set KEY=VALUE, not both</translation>
    </message>
    <message>
        <source>Příkaz program potřebuje --config SOUBOR, --sound ZVUK, nebo obojí</source>
        <translation>The command program needs --config FILE, --sound SOUND, or both</translation>
    </message>
    <message>
        <source>Volba --label patří k záznamu: --log SOUBOR, nebo LogFile= v brodelCFG.ini</source>
        <translation>The option --label belongs to a record: --log FILE, or LogFile= in brodelCFG.ini</translation>
    </message>
    <message>
        <source>přístup k zařízení %1 byl odepřen; požádejte správce systému o právo zařízení otevírat</source>
        <translation>access to the device %1 was denied; ask the system administrator for the right to open the device</translation>
    </message>
    <message>
        <source>přístup k zařízení %1 byl odepřen; zařízení smí otevřít jen jeho vlastník, nepomůže ani skupina %2</source>
        <translation>access to the device %1 was denied; only the device&apos;s owner may open it, the group %2 would not help either</translation>
    </message>
    <message>
        <source>přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2 (sudo usermod -aG %2 $USER, pak se odhlaste a znovu přihlaste)</source>
        <translation>access to the device %1 was denied: only members of the group %2 may open it (sudo usermod -aG %2 $USER, then log out and log in again)</translation>
    </message>
    <message>
        <source>port používá %1</source>
        <translation>the port is in use by %1</translation>
    </message>
    <message>
        <source>zařízení %1 neexistuje: převodník není připojený, nebo je zvolený špatný port (volba --port, seznam: navelo-cli ports)</source>
        <translation>the device %1 does not exist: the adapter is not plugged in, or the wrong port is chosen (option --port, list: navelo-cli ports)</translation>
    </message>
    <message>
        <source>systém hlásí: %1</source>
        <translation>the system reports: %1</translation>
    </message>
    <message>
        <source>Port %1 nelze otevřít: %2</source>
        <translation>The port %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>Žádný sériový port v systému</source>
        <translation>No serial port in the system</translation>
    </message>
    <message>
        <source>Port %1 zmizel během přenosu (odpojený převodník?)</source>
        <translation>The port %1 vanished during the transfer (adapter unplugged?)</translation>
    </message>
    <message>
        <source>Modul na %1 neodpověděl na dotaz na verzi</source>
        <translation>The module on %1 did not answer the version query</translation>
    </message>
    <message>
        <source>čtení konfigurace</source>
        <translation>reading the configuration</translation>
    </message>
    <message>
        <source>zápis konfigurace</source>
        <translation>writing the configuration</translation>
    </message>
    <message>
        <source>mazání zvukové paměti</source>
        <translation>erasing the sound memory</translation>
    </message>
    <message>
        <source>zápis zvukových dat</source>
        <translation>writing the sound data</translation>
    </message>
    <message>
        <source>Modul na %1 neodpověděl ani po opakováních: %2 nedokončeno</source>
        <translation>The module on %1 did not answer, not even after retries: %2 not completed</translation>
    </message>
    <message>
        <source>verze modulu: %1</source>
        <translation>module version: %1</translation>
    </message>
    <message>
        <source>ano</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>ne</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Konfigurace uložena do souboru %1</source>
        <translation>Configuration saved to the file %1</translation>
    </message>
    <message>
        <source>Konfigurace zapsána do modulu</source>
        <translation>Configuration written to the module</translation>
    </message>
    <message>
        <source>Kontrola: modul drží zapsané hodnoty</source>
        <translation>Check: the module holds the written values</translation>
    </message>
    <message>
        <source>Kontrola: modul na %1 drží jiné hodnoty, než byly zapsány</source>
        <translation>Check: the module on %1 holds other values than were written</translation>
    </message>
    <message>
        <source>rozdíl %1: zapsáno %2, načteno %3</source>
        <translation>difference %1: written %2, read %3</translation>
    </message>
    <message>
        <source>Zvukový soubor %1 nelze použít: %2</source>
        <translation>The sound file %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>neznámý formát dat</source>
        <translation>unknown data format</translation>
    </message>
    <message>
        <source>soubor neobsahuje žádný zvuk</source>
        <translation>the file holds no sound</translation>
    </message>
    <message>
        <source>Zvuková data uložena do modulu: %1 (%2)</source>
        <translation>Sound data written to the module: %1 (%2)</translation>
    </message>
    <message>
        <source>Test zvuku odeslán</source>
        <translation>Sound test sent</translation>
    </message>
    <message>
        <source>konfigurace</source>
        <translation>configuration</translation>
    </message>
    <message>
        <source>kontrola</source>
        <translation>checking</translation>
    </message>
    <message>
        <source>zvuk</source>
        <translation>sound</translation>
    </message>
    <message>
        <source>Modul naprogramován: %1</source>
        <translation>Module programmed: %1</translation>
    </message>
    <message>
        <source>program: krok %1 se nepodařil</source>
        <translation>program: the step %1 failed</translation>
    </message>
    <message>
        <source>program: krok %1 se nepodařil; hotové kroky: %2</source>
        <translation>program: the step %1 failed; steps done: %2</translation>
    </message>
    <message>
        <source>Přerušeno (%1): %2</source>
        <translation>Interrupted (%1): %2</translation>
    </message>
    <message>
        <source>do modulu nebylo nic odesláno</source>
        <translation>nothing was sent to the module</translation>
    </message>
    <message>
        <source>modul na %1 zůstal beze změny</source>
        <translation>the module on %1 is unchanged</translation>
    </message>
    <message>
        <source>modul na %1 může držet jen část nové konfigurace; zapište ji znovu</source>
        <translation>the module on %1 may hold only part of the new configuration; write it again</translation>
    </message>
    <message>
        <source>konfigurace v modulu na %1 je zapsaná, kontrola neproběhla</source>
        <translation>the configuration in the module on %1 is written, the check did not run</translation>
    </message>
    <message>
        <source>konfigurace v modulu na %1 je zapsaná, zvuk zůstal beze změny</source>
        <translation>the configuration in the module on %1 is written, the sound is unchanged</translation>
    </message>
    <message>
        <source>konfigurace v modulu na %1 je zapsaná, zvuk je ale neúplný; nahrajte ho znovu</source>
        <translation>the configuration in the module on %1 is written, but the sound is incomplete; upload it again</translation>
    </message>
    <message>
        <source>zvuk v modulu na %1 je neúplný; nahrajte ho znovu</source>
        <translation>the sound in the module on %1 is incomplete; upload it again</translation>
    </message>
    <message>
        <source>čtení</source>
        <translation>reading</translation>
    </message>
    <message>
        <source>zápis</source>
        <translation>writing</translation>
    </message>
    <message>
        <source>program</source>
        <translation>program</translation>
    </message>
    <message>
        <source>kontrola</source>
        <comment>a step of program</comment>
        <translation>check</translation>
    </message>
    <message>
        <source>Záznam komunikace %1 nelze přečíst: %2</source>
        <translation>The line trace %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Soubor %1 není záznam komunikace (řádek %2)</source>
        <translation>The file %1 is no line trace (line %2)</translation>
    </message>
    <message>
        <source>verze</source>
        <comment>a command kind in trace-info</comment>
        <translation>version</translation>
    </message>
    <message>
        <source>čtení</source>
        <comment>a command kind in trace-info</comment>
        <translation>read</translation>
    </message>
    <message>
        <source>zápis</source>
        <comment>a command kind in trace-info</comment>
        <translation>write</translation>
    </message>
    <message>
        <source>mazání</source>
        <comment>a command kind in trace-info</comment>
        <translation>erase</translation>
    </message>
    <message>
        <source>blok zvuku</source>
        <comment>a command kind in trace-info</comment>
        <translation>sound block</translation>
    </message>
    <message>
        <source>rychlé</source>
        <comment>pacing in trace-info</comment>
        <translation>fast</translation>
    </message>
    <message>
        <source>klasické</source>
        <comment>pacing in trace-info</comment>
        <translation>classic</translation>
    </message>
    <message>
        <source>záznam komunikace %1: %2, port %3, tempo %4, začátek %5</source>
        <translation>line trace %1: %2, port %3, pacing %4, started %5</translation>
    </message>
    <message>
        <source>rámců: %1 za %2 s</source>
        <translation>frames: %1 in %2 s</translation>
    </message>
    <message>
        <source>zpoždění odpovědí: žádná odpověď nebyla přijata</source>
        <translation>reply delays: no reply was taken</translation>
    </message>
    <message>
        <source>zpoždění odpovědí v ms (nejmenší / medián / 95 % / největší):</source>
        <translation>reply delays in ms (minimum / median / 95 % / maximum):</translation>
    </message>
    <message>
        <source>  %1 (%2×): %3 / %4 / %5 / %6</source>
        <translation>  %1 (%2×): %3 / %4 / %5 / %6</translation>
    </message>
    <message>
        <source>pozdní odpovědi: %1, opakované odpovědi: %2, zkažené odpovědi: %3, opakované rámce: %4</source>
        <translation>late replies: %1, repeated replies: %2, spoiled replies: %3, frames sent again: %4</translation>
    </message>
    <message>
        <source>shluky bajtů: žádné</source>
        <translation>bursts of bytes: none</translation>
    </message>
    <message>
        <source>shluky bajtů: %1 (nejvíce %2 bajtů najednou, medián mezery před shlukem %3 ms)</source>
        <translation>bursts of bytes: %1 (at most %2 bytes at once, median quiet before a burst %3 ms)</translation>
    </message>
    <message>
        <source>Odpovědi modulu na %1 byly i po opakováních poškozené: %2 nedokončeno</source>
        <translation>The replies of the module on %1 were spoiled, also after repeats: %2 not completed</translation>
    </message>
    <message>
        <source>Modul na %1 dal při dvou čteních téhož bajtu různé hodnoty: %2 nedokončeno</source>
        <translation>The module on %1 gave different values in two reads of the same byte: %2 not completed</translation>
    </message>
    <message>
        <source>Použití: navelo-cli [--port COMn|ZAŘÍZENÍ] [--json] [--quiet] [--fast] [--log SOUBOR [--label TEXT]] [--trace SOUBOR] PŘÍKAZ [ARGUMENTY]
Příkazy: ports, version, read [-o SOUBOR], write SOUBOR, write --set KLÍČ=HODNOTA..., upload ZVUK [--allow-silent], program [--config SOUBOR] [--sound ZVUK] [--allow-silent] [--watch [--count N]] [--events], test-sound, trace-info SOUBOR
Nápověda: navelo-cli --help
</source>
        <translation>Usage: navelo-cli [--port COMn|DEVICE] [--json] [--quiet] [--fast] [--log FILE [--label TEXT]] [--trace FILE] COMMAND [ARGUMENTS]
Commands: ports, version, read [-o FILE], write FILE, write --set KEY=VALUE..., upload SOUND [--allow-silent], program [--config FILE] [--sound SOUND] [--allow-silent] [--watch [--count N]] [--events], test-sound, trace-info FILE
Help: navelo-cli --help
</translation>
    </message>
    <message>
        <source>navelo-cli %1: nastavení modulu přejezdové signalizace KV8 z příkazové řádky

Použití: navelo-cli [--port COMn|ZAŘÍZENÍ] [--json] [--quiet] [--fast] [--log SOUBOR [--label TEXT]] [--trace SOUBOR] PŘÍKAZ [ARGUMENTY]

Příkazy:
  ports                      vypíše sériové porty v systému, jak je ukazuje okno
  version                    zjistí verzi firmwaru modulu
  read [-o SOUBOR]           načte konfiguraci z modulu; vypíše ji, nebo ji uloží do SOUBORU
  write SOUBOR [--verify]    zapíše do modulu konfiguraci ze SOUBORU
  write --set KLÍČ=HODNOTA ... [--verify]
                             načte konfiguraci z modulu, změní tyto klíče a zapíše ji zpět
  upload ZVUK [--allow-silent]
                             načte zvukový soubor jako okno programu a nahraje ho do modulu
  program [--config SOUBOR] [--sound ZVUK] [--verify] [--allow-silent]
                             celý modul najednou: zapíše konfiguraci, s --verify ji zkontroluje,
                             a nahraje zvuk; první krok, který se nepodaří, vše ukončí; na více portech
                             (--port vícekrát, --ports) všechny moduly najednou
  test-sound                 modul přehraje svůj zvuk
  trace-info SOUBOR          shrne záznam komunikace: zpoždění odpovědí, chyby, shluky bajtů

Volby:
  --port COMn|ZAŘÍZENÍ       port modulu; bez ní port, který otevře okno (brodelCFG.ini); program
                             bere --port i vícekrát
  --ports A,B,C              (program) tyto porty, každý se svým modulem
  --watch                    (program) porty čekají na moduly: připojený modul naprogramuje,
                             pak čeká, až ho odpojíte; konec Ctrl+C se souhrnem
  --count N                  (program --watch) konec po N modulech
  --events                   (program) průběh jako řádky JSON (start, progress, end)
  --json                     na standardní výstup právě jeden objekt JSON
  --quiet                    bez průběhu a bez potvrzení; výsledky a chyby zůstávají
  --fast                     rychlý přenos: další rámec hned, jak přijde odpověď
  --verify                   (write, program) konfiguraci po zápisu načte zpět a porovná
  --set KLÍČ=HODNOTA ...     (write) změní tyto klíče; lze zadat i vícekrát
  --config SOUBOR            (program) konfigurace, kterou zapíše
  --sound ZVUK               (program) zvukový soubor, který nahraje
  --allow-silent             (upload, program) nahraje i tichý zvuk (celý víc než %3 dB pod plným rozsahem)
  -o, --output SOUBOR        (read) uloží konfiguraci do souboru
  --log SOUBOR               připíše do SOUBORU jeden řádek JSON o každém příkazu s modulem;
                             bez ní LogFile= v oddílu [Options] souboru brodelCFG.ini
  --label TEXT               (se záznamem) jméno modulu v záznamu, např. přejezdu; na více portech
                             a s --watch {n} pořadí modulu a {port} jeho port
  --trace SOUBOR             zapíše do SOUBORU každý bajt na lince s časem (záznam komunikace)
                             (na více portech do souboru se jménem portu: zaznam-ttyUSB0.trace)
  -h, --help                 tento text
  --version                  verze programu

Klíče konfigurace (soubor JSON: &quot;format&quot;: &quot;kv8-config&quot;, &quot;format_version&quot;: 1 a tyto):
%2Volby v --set berou také ano/ne, yes/no a 1/0.

Návratové kódy:
  0    hotovo
  1    chybné použití, chybný soubor konfigurace nebo chybné --set
  2    port nelze otevřít, nebo zmizel během přenosu
  3    modul neodpověděl (ani po opakováních jako v okně)
  4    kontrola po zápisu (--verify) našla rozdíl
  5    zvukový soubor nelze přečíst nebo má neznámý formát
  6    záznam (--log, LogFile=) nelze zapsat
  7    zvuk je tichý (celý víc než %3 dB pod plným rozsahem) a chybí --allow-silent
  130  přerušeno signálem SIGINT (Ctrl+C), na hranici rámců
  143  přerušeno signálem SIGTERM, na hranici rámců
Na více portech a s --watch: 0, když všechny moduly prošly, jinak nejvyšší z jejich kódů.
</source>
        <translation>navelo-cli %1: setting up the KV8 level-crossing signalling module from the command line

Usage: navelo-cli [--port COMn|DEVICE] [--json] [--quiet] [--fast] [--log FILE [--label TEXT]] [--trace FILE] COMMAND [ARGUMENTS]

Commands:
  ports                      lists the serial ports in the system, as the window shows them
  version                    finds the module&apos;s firmware version
  read [-o FILE]             reads the configuration from the module; prints it, or saves it to FILE
  write FILE [--verify]      writes the configuration from FILE into the module
  write --set KEY=VALUE ... [--verify]
                             reads the configuration from the module, changes these keys and writes it back
  upload SOUND [--allow-silent]
                             loads a sound file as the program&apos;s window does and uploads it into the module
  program [--config FILE] [--sound SOUND] [--verify] [--allow-silent]
                             a whole module at once: writes the configuration, with --verify checks it,
                             and uploads the sound; the first step that fails ends it all; on several ports
                             (--port more than once, --ports) all modules at once
  test-sound                 the module plays its sound
  trace-info FILE            sums up a line trace: reply delays, faults, bursts of bytes

Options:
  --port COMn|DEVICE         the module&apos;s port; without it, the port the window opens (brodelCFG.ini); program
                             takes --port more than once
  --ports A,B,C              (program) these ports, each with its own module
  --watch                    (program) the ports wait for modules: a module plugged in is programmed,
                             then the port waits until you take it away; Ctrl+C ends it with a summary
  --count N                  (program --watch) ends after N modules
  --events                   (program) the progress as JSON lines (start, progress, end)
  --json                     exactly one JSON object on standard output
  --quiet                    no progress and no confirmations; results and errors stay
  --fast                     fast transfer: the next frame as soon as the answer comes
  --verify                   (write, program) reads the configuration back after writing and compares it
  --set KEY=VALUE ...        (write) changes these keys; may also be given more than once
  --config FILE              (program) the configuration it writes
  --sound SOUND              (program) the sound file it uploads
  --allow-silent             (upload, program) uploads a silent sound too (all of it more than %3 dB below full scale)
  -o, --output FILE          (read) saves the configuration to a file
  --log FILE                 appends one JSON line about each command with the module to FILE;
                             without it, LogFile= in the [Options] section of brodelCFG.ini
  --label TEXT               (with a record) the module&apos;s name in the record, e.g. the crossing&apos;s; on several ports
                             and with --watch {n} is the module&apos;s number and {port} its port
  --trace FILE               writes every byte on the line with its time to FILE (a line trace)
                             (on several ports to a file with the port&apos;s name: trace-ttyUSB0.trace)
  -h, --help                 this text
  --version                  the program&apos;s version

Configuration keys (JSON file: &quot;format&quot;: &quot;kv8-config&quot;, &quot;format_version&quot;: 1 and these):
%2Options in --set also take ano/ne, yes/no and 1/0.

Exit codes:
  0    done
  1    wrong usage, a wrong configuration file or a wrong --set
  2    the port cannot be opened, or vanished during the transfer
  3    the module did not answer (not even after retries as in the window)
  4    the check after writing (--verify) found a difference
  5    the sound file cannot be read or has an unknown format
  6    the record (--log, LogFile=) cannot be written
  7    the sound is silent (all of it more than %3 dB below full scale) and --allow-silent is missing
  130  interrupted by SIGINT (Ctrl+C), at a frame boundary
  143  interrupted by SIGTERM, at a frame boundary
On several ports and with --watch: 0 when every module passed, else the highest of their codes.
</translation>
    </message>
    <message>
        <source>Modul drží hodnoty mimo rozsah, platí nejbližší meze: %1</source>
        <translation>The module holds values outside their ranges; the nearest bounds stand for them: %1</translation>
    </message>
    <message>
        <source>Modul držel hodnoty mimo rozsah, zapsány jsou nejbližší meze: %1</source>
        <translation>The module held values outside their ranges; the nearest bounds were written: %1</translation>
    </message>
    <message>
        <source>soubor je poškozený nebo předčasně končí</source>
        <translation>the file is damaged or ends early</translation>
    </message>
    <message>
        <source> (podrobnosti: %1)</source>
        <translation> (details: %1)</translation>
    </message>
    <message>
        <source>Zvukový soubor %1: %2</source>
        <translation>Sound file %1: %2</translation>
    </message>
    <message>
        <source>Zvukový soubor %1 se nenahraje: %2 Je-li to správně, nahrajte ho s volbou --allow-silent.</source>
        <translation>Sound file %1 is not uploaded: %2 If that is right, upload it with --allow-silent.</translation>
    </message>
    <message>
        <source>Volby %1 a %2 nelze použít zároveň</source>
        <translation>The options %1 and %2 cannot be used together</translation>
    </message>
    <message>
        <source>--count chce kladné celé číslo, ne %1</source>
        <translation>--count wants a positive whole number, not %1</translation>
    </message>
    <message>
        <source>Port %1 je zadán dvakrát</source>
        <translation>The port %1 is given twice</translation>
    </message>
    <message>
        <source>začátek programování</source>
        <translation>programming started</translation>
    </message>
    <message>
        <source>modul %1: začátek programování</source>
        <translation>module %1: programming started</translation>
    </message>
    <message>
        <source>modul %1</source>
        <translation>module %1</translation>
    </message>
    <message>
        <source>PASS (%1; %2 s)</source>
        <translation>PASS (%1; %2 s)</translation>
    </message>
    <message>
        <source>FAIL (kód %1): %2</source>
        <translation>FAIL (code %1): %2</translation>
    </message>
    <message>
        <source>krok %1</source>
        <translation>step %1</translation>
    </message>
    <message>
        <source>přerušeno</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>port nelze otevřít</source>
        <translation>the port cannot be opened</translation>
    </message>
    <message>
        <source>čeká na modul</source>
        <translation>waiting for a module</translation>
    </message>
    <message>
        <source>hotovo, vyměňte modul</source>
        <translation>done, change the module</translation>
    </message>
    <message>
        <source>Modulů: %1, v pořádku %2, s chybou %3</source>
        <translation>Modules: %1, passed %2, failed %3</translation>
    </message>
</context>
<context>
    <name>ClientArea</name>
    <message>
        <source>přenos dat</source>
        <translation>data transfer</translation>
    </message>
    <message>
        <source>Test comm.</source>
        <translation>Test comm.</translation>
    </message>
</context>
<context>
    <name>JobTexts</name>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>ano</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>ne</source>
        <translation>no</translation>
    </message>
    <message>
        <source>%1 chyba</source>
        <translation>%1 failed</translation>
    </message>
    <message>
        <source>%1 chyby</source>
        <translation>%1 failed</translation>
    </message>
    <message>
        <source>%1 chyb</source>
        <translation>%1 failed</translation>
    </message>
    <message>
        <source>Naprogramovat &amp;modul</source>
        <translation>Program the &amp;module</translation>
    </message>
    <message>
        <source>Naprogramovat modul</source>
        <translation>Program the module</translation>
    </message>
    <message>
        <source>Po naprogramování test z&amp;vuku</source>
        <translation>Sound test &amp;after programming</translation>
    </message>
    <message>
        <source>Použít jako ša&amp;blonu</source>
        <translation>Use as tem&amp;plate</translation>
    </message>
    <message>
        <source>Zrušit šab&amp;lonu</source>
        <translation>&amp;Clear the template</translation>
    </message>
    <message>
        <source>&amp;Série modulů…</source>
        <translation>&amp;Series of modules…</translation>
    </message>
    <message>
        <source>Záznam &amp;operací…</source>
        <translation>Recor&amp;d of operations…</translation>
    </message>
    <message>
        <source>Záznam operací (*.jsonl);;Všechny soubory (*)</source>
        <translation>Record of operations (*.jsonl);;All files (*)</translation>
    </message>
    <message>
        <source>Naprogramovat modul na %1?</source>
        <translation>Program the module on %1?</translation>
    </message>
    <message>
        <source>Konfigurace: %1</source>
        <translation>Configuration: %1</translation>
    </message>
    <message>
        <source>Zvuk není načten: zapíše se jen konfigurace.</source>
        <translation>No sound is loaded: only the configuration is written.</translation>
    </message>
    <message>
        <source>Zvuk: %1 (%2 s)</source>
        <translation>Sound: %1 (%2 s)</translation>
    </message>
    <message>
        <source>Potom modul zahraje svůj zvuk.</source>
        <translation>Then the module plays its sound.</translation>
    </message>
    <message>
        <source>Zobrazené hodnoty nebyly načteny z modulu ani ze souboru: jsou to výchozí hodnoty programu.
Zapsat je přesto do modulu?</source>
        <translation>The values shown were read neither from a module nor from a file: they are the program&apos;s start-up values.
Write them to the module anyway?</translation>
    </message>
    <message>
        <source>Zobrazené hodnoty nebyly načteny z modulu ani ze souboru: jsou to výchozí hodnoty programu, ručně upravené.
Zapsat je přesto do modulu?</source>
        <translation>The values shown were read neither from a module nor from a file: they are the program&apos;s start-up values, changed by hand.
Write them to the module anyway?</translation>
    </message>
    <message>
        <source>z modulu (%1)</source>
        <translation>from the module (%1)</translation>
    </message>
    <message>
        <source>z modulu %1 (%2)</source>
        <translation>from the module %1 (%2)</translation>
    </message>
    <message>
        <source>ze souboru %1</source>
        <translation>from the file %1</translation>
    </message>
    <message>
        <source>výchozí hodnoty</source>
        <translation>start-up values</translation>
    </message>
    <message>
        <source>%1, upraveno</source>
        <translation>%1, edited</translation>
    </message>
    <message>
        <source>hodnoty: %1</source>
        <translation>values: %1</translation>
    </message>
    <message>
        <source>šablona: %1</source>
        <translation>template: %1</translation>
    </message>
    <message>
        <source>(šablona %1)</source>
        <translation>(template %1)</translation>
    </message>
    <message>
        <source>modul: %1</source>
        <translation>module: %1</translation>
    </message>
    <message>
        <source>V POŘÁDKU</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>CHYBA</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>%1 na %2</source>
        <translation>%1 on %2</translation>
    </message>
    <message>
        <source>%1  %2, %3</source>
        <translation>%1  %2, %3</translation>
    </message>
    <message>
        <source>%1  %2, %3: %4</source>
        <translation>%1  %2, %3: %4</translation>
    </message>
    <message>
        <source>hotovo %1 (%2 v pořádku, %3)</source>
        <translation>done %1 (%2 passed, %3)</translation>
    </message>
    <message>
        <source>verze</source>
        <translation>version</translation>
    </message>
    <message>
        <source>čtení</source>
        <translation>reading</translation>
    </message>
    <message>
        <source>konfigurace</source>
        <translation>configuration</translation>
    </message>
    <message>
        <source>kontrola</source>
        <translation>check</translation>
    </message>
    <message>
        <source>zvuk</source>
        <translation>sound</translation>
    </message>
    <message>
        <source>test zvuku</source>
        <translation>sound test</translation>
    </message>
    <message>
        <source>programuje se: %1 %2</source>
        <translation>programming: %1 %2</translation>
    </message>
    <message>
        <source>bajt %1: zapsáno %2, modul drží %3</source>
        <translation>byte %1: written %2, the module holds %3</translation>
    </message>
    <message>
        <source>%1: zapsáno %2, modul drží %3</source>
        <translation>%1: written %2, the module holds %3</translation>
    </message>
    <message>
        <source>Série modulů</source>
        <translation>Series of modules</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Krok</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>Průběh</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Výsledek</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Důvod poslední chyby</source>
        <translation>Reason of the last failure</translation>
    </message>
    <message>
        <source>&amp;Spustit vše</source>
        <translation>&amp;Start all</translation>
    </message>
    <message>
        <source>&amp;Zastavit vše</source>
        <translation>S&amp;top all</translation>
    </message>
    <message>
        <source>Spustit</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Zastavit</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Spustit, &amp;jakmile modul odpoví</source>
        <translation>Start as soon as a module &amp;answers</translation>
    </message>
    <message>
        <source>&amp;Vynulovat</source>
        <translation>&amp;Reset</translation>
    </message>
    <message>
        <source>název místa</source>
        <translation>name of the place</translation>
    </message>
    <message>
        <source>Úloha (jen ke čtení): %1</source>
        <translation>Job (read only): %1</translation>
    </message>
    <message>
        <source>zvuk: %1, %2 s, SHA-256 %3</source>
        <translation>sound: %1, %2 s, SHA-256 %3</translation>
    </message>
    <message>
        <source>zvuk: žádný (jen konfigurace)</source>
        <translation>sound: none (configuration only)</translation>
    </message>
    <message>
        <source>připraveno</source>
        <translation>ready</translation>
    </message>
    <message>
        <source>čeká na modul</source>
        <translation>waiting for a module</translation>
    </message>
    <message>
        <source>vyměňte modul</source>
        <translation>swap the module</translation>
    </message>
    <message>
        <source>zastaveno</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>Série modulů ještě programuje: %1.
Přerušit a zavřít? Tyto moduly zůstanou neúplné.</source>
        <translation>The series of modules is still programming: %1.
Stop and close? These modules will be left incomplete.</translation>
    </message>
    <message>
        <source>%1: port má série modulů</source>
        <translation>%1: the port is with the series of modules</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Přejezdová signalizace KV8- konfig</source>
        <translation>Level crossing signalling KV8- config</translation>
    </message>
    <message>
        <source>verze %1</source>
        <translation>version %1</translation>
    </message>
    <message>
        <source>Navelo CFG nastavuje modul přejezdové signalizace KV8 po sériové lince RS232: zjistí verzi modulu, načte a uloží časy předzvánění, poklesu závor a resetu signalizace i obě volby, nahraje do modulu zvukový záznam ze souboru WAV a spustí test zvuku.

© 2026 Navelo</source>
        <translation>Navelo CFG sets up the KV8 level-crossing signalling module over an RS232 serial line: it finds the module&apos;s version, reads and writes the pre-warning, barrier lowering and signal reset times and both options, uploads a sound recording from a WAV file into the module and starts the sound test.

© 2026 Navelo</translation>
    </message>
    <message>
        <source>&amp;Soubor       </source>
        <translation>&amp;File       </translation>
    </message>
    <message>
        <source>Načíst &amp;zvuková data</source>
        <translation>Load &amp;sound data</translation>
    </message>
    <message>
        <source>&amp;Uložit konfiguraci do souboru</source>
        <translation>Sa&amp;ve configuration to file</translation>
    </message>
    <message>
        <source>Načíst &amp;konfiguraci ze souboru</source>
        <translation>Load &amp;configuration from file</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Přenos       </source>
        <translation>&amp;Transfer       </translation>
    </message>
    <message>
        <source>&amp;Nastavení RS232</source>
        <translation>RS232 s&amp;ettings</translation>
    </message>
    <message>
        <source>Načíst &amp;data z modulu</source>
        <translation>&amp;Read data from module</translation>
    </message>
    <message>
        <source>&amp;Uložit data do modulu</source>
        <translation>&amp;Write data to module</translation>
    </message>
    <message>
        <source>Uložit &amp;zvukový záznam</source>
        <translation>Write s&amp;ound recording</translation>
    </message>
    <message>
        <source>&amp;Test zvuku</source>
        <translation>Sound &amp;test</translation>
    </message>
    <message>
        <source>&amp;Info    </source>
        <translation>&amp;Info    </translation>
    </message>
    <message>
        <source>&amp;O programu</source>
        <translation>&amp;About</translation>
    </message>
</context>
<context>
    <name>PortDialog</name>
    <message>
        <source>COM port</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>port COM</source>
        <translation>port COM</translation>
    </message>
    <message>
        <source>Vyberte číslo přestavníku</source>
        <translation>Choose the port number</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>[s]  čas  předzvánění</source>
        <translation>[s]  pre-warning time</translation>
    </message>
    <message>
        <source>[s]  čas  poklesu závor</source>
        <translation>[s]  barrier lowering time</translation>
    </message>
    <message>
        <source>[s]  čas resetu signalizace</source>
        <translation>[s]  signal reset time</translation>
    </message>
    <message>
        <source>čas uvedení signalizace do klidu</source>
        <translation>time until the signals return to rest</translation>
    </message>
    <message>
        <source>mechanické závory, var. zvuk</source>
        <translation>mechanical barriers, var. sound</translation>
    </message>
    <message>
        <source>aktivace proměnné periody zvuku</source>
        <translation>turns on the varying period of the sound</translation>
    </message>
    <message>
        <source>poloaut. řízení, (zhlaví)</source>
        <translation>semi-auto control, (station throat)</translation>
    </message>
    <message>
        <source>Nastavení modulu přejezdové signalizace KV8 po sériové lince RS-232.</source>
        <translation>Configurator for the KV8 level-crossing signalling module (RS-232).</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Data načteny </source>
        <translation>Data read </translation>
    </message>
    <message>
        <source>Chyba čtení dat !</source>
        <translation>Error reading data !</translation>
    </message>
    <message>
        <source>Data uloženy </source>
        <translation>Data written </translation>
    </message>
    <message>
        <source>Chyba zapisu dat !</source>
        <translation>Error writing data !</translation>
    </message>
    <message>
        <source>Zvuková data uložena </source>
        <translation>Sound data written </translation>
    </message>
    <message>
        <source>Chyba mazani dat !</source>
        <translation>Error erasing data !</translation>
    </message>
    <message>
        <source>Přenos přerušen</source>
        <translation>Transfer interrupted</translation>
    </message>
    <message>
        <source>jiný program: %1 (PID %2)</source>
        <translation>another program: %1 (PID %2)</translation>
    </message>
    <message>
        <source>jiný program (PID %1)</source>
        <translation>another program (PID %1)</translation>
    </message>
    <message>
        <source>jiný program</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>zvolte port znovu v nabídce Přenos → Nastavení RS232.</source>
        <translation>choose the port again in the menu Transfer → RS232 settings.</translation>
    </message>
    <message>
        <source>Chyba otevření  %1  
</source>
        <translation>Error opening  %1  
</translation>
    </message>
    <message>
        <source>Přístup k zařízení %1 byl odepřen.
Požádejte správce systému o právo zařízení otevírat.</source>
        <translation>Access to the device %1 was denied.
Ask the system administrator for the right to open the device.</translation>
    </message>
    <message>
        <source>Přístup k zařízení %1 byl odepřen. Nepomůže ani členství ve skupině %2: zařízení smí otevřít jen jeho vlastník.
Požádejte správce systému o úpravu práv zařízení.</source>
        <translation>Access to the device %1 was denied. Membership in the group %2 would not help either: only the device&apos;s owner may open it.
Ask the system administrator to change the device&apos;s permissions.</translation>
    </message>
    <message>
        <source>Přístup k zařízení %1 byl odepřen: otevřít ho smějí jen členové skupiny %2.
Přidejte svého uživatele do skupiny příkazem
    sudo usermod -aG %2 $USER
a pak se odhlaste a znovu přihlaste: členství ve skupině platí až od nového přihlášení.</source>
        <translation>Access to the device %1 was denied: only members of the group %2 may open it.
Add your user to the group with the command
    sudo usermod -aG %2 $USER
then log out and log in again: group membership takes effect only from a new login.</translation>
    </message>
    <message>
        <source>Port %1 používá %2.
Ukončete ho a </source>
        <translation>The port %1 is in use by %2.
Close it and </translation>
    </message>
    <message>
        <source>Zařízení %1 neexistuje: převodník není připojený, nebo je zvolené špatné číslo portu.
Připojte převodník, nebo zvolte jiný port v nabídce Přenos → Nastavení RS232.</source>
        <translation>The device %1 does not exist: the adapter is not plugged in, or the wrong port number is chosen.
Plug in the adapter, or choose another port in the menu Transfer → RS232 settings.</translation>
    </message>
    <message>
        <source>Systém hlásí: %1</source>
        <translation>The system reports: %1</translation>
    </message>
    <message>
        <source>Převodník sériové linky byl odpojen (%1). Port se otevře znovu, až ho připojíte; objeví-li se pod jiným jménem, zvolte ho v nabídce Přenos → Nastavení RS232.</source>
        <translation>The serial adapter was unplugged (%1). The port opens again once you plug it back in; if it comes back under another name, choose it in the menu Transfer → RS232 settings.</translation>
    </message>
    <message>
        <source>Porty v systému:</source>
        <translation>Ports in the system:</translation>
    </message>
    <message>
        <source>Zařízení:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Cesta k zařízení, např. /dev/ttyUSB0 nebo /dev/serial/by-id/…</source>
        <translation>Path of the device, e.g. /dev/ttyUSB0 or /dev/serial/by-id/…</translation>
    </message>
    <message>
        <source>Zadejte cestu k zařízení, např. /dev/ttyUSB0, nebo vyberte port ze seznamu.</source>
        <translation>Enter the path of the device, e.g. /dev/ttyUSB0, or choose a port from the list.</translation>
    </message>
    <message>
        <source>Cesta k zařízení je příliš dlouhá (nejvýše %1 znaků).</source>
        <translation>The path of the device is too long (at most %1 characters).</translation>
    </message>
    <message>
        <source>„%1“ není platná cesta k zařízení. Zadejte celou cestu, např. /dev/ttyUSB0.</source>
        <translation>“%1” is not a valid device path. Enter the whole path, e.g. /dev/ttyUSB0.</translation>
    </message>
    <message>
        <source>%1 je adresář, ne sériové zařízení. Zadejte zařízení v něm, nebo vyberte port ze seznamu.</source>
        <translation>%1 is a directory, not a serial device. Enter a device in it, or choose a port from the list.</translation>
    </message>
    <message>
        <source>%1 není sériové zařízení, ale obyčejný soubor nebo jiný druh souboru. Zadejte zařízení, nebo vyberte port ze seznamu.</source>
        <translation>%1 is not a serial device but a regular file or another kind of file. Enter a device, or choose a port from the list.</translation>
    </message>
    <message>
        <source>Zařízení %1 se nepodařilo otevřít. Ponechat ho přesto jako port (i pro příští spuštění)? </source>
        <translation>The device %1 could not be opened. Keep it as the port anyway (also for the next start)? </translation>
    </message>
    <message>
        <source>Uložit zvuková data ? </source>
        <translation>Write sound data ? </translation>
    </message>
    <message>
        <source>Chyba otevreni souboru  dat%1</source>
        <translation>Error opening data file  %1</translation>
    </message>
    <message>
        <source>Neznámý format dat ! %1</source>
        <translation>Unknown data format ! %1</translation>
    </message>
    <message>
        <source>délka WAV: %1 s</source>
        <translation>WAV length: %1 s</translation>
    </message>
    <message>
        <source>
(zkráceno, zdroj %1 s)</source>
        <translation>
(cut, source %1 s)</translation>
    </message>
    <message>
        <source>WAV files  22050Hz, 8bit,Mono (*.wav)</source>
        <translation>WAV files  22050Hz, 8bit,Mono (*.wav)</translation>
    </message>
    <message>
        <source>All files  (*.*)</source>
        <translation>All files  (*.*)</translation>
    </message>
    <message>
        <source>Zvukové soubory (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.au *.snd *.caf *.w64 *.rf64)</source>
        <translation>Sound files (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.au *.snd *.caf *.w64 *.rf64)</translation>
    </message>
    <message>
        <source>Soubor neobsahuje žádný zvuk: %1</source>
        <translation>The file holds no sound: %1</translation>
    </message>
    <message>
        <source>Nebylo nalezeno žádné zvukové výstupní zařízení, zvuk nelze přehrát.</source>
        <translation>No audio output device was found; the sound cannot be played.</translation>
    </message>
    <message>
        <source>Zvukový výstup nepodporuje přehrávání 22050 Hz mono.</source>
        <translation>The audio output cannot play 22050 Hz mono.</translation>
    </message>
    <message>
        <source>Zvukový výstup se nepodařilo spustit: %1</source>
        <translation>The audio output could not be started: %1</translation>
    </message>
    <message>
        <source>celé číslo %1 až %2</source>
        <translation>a whole number from %1 to %2</translation>
    </message>
    <message>
        <source>true nebo false</source>
        <translation>true or false</translation>
    </message>
    <message>
        <source>text</source>
        <translation>text</translation>
    </message>
    <message>
        <source>čas předzvánění</source>
        <translation>pre-warning time</translation>
    </message>
    <message>
        <source>čas poklesu závor</source>
        <translation>barrier lowering time</translation>
    </message>
    <message>
        <source>čas resetu signalizace</source>
        <translation>signal reset time</translation>
    </message>
    <message>
        <source>poloaut. řízení (zhlaví)</source>
        <translation>semi-auto control (station throat)</translation>
    </message>
    <message>
        <source>%1: chyba souboru: %2</source>
        <translation>%1: file error: %2</translation>
    </message>
    <message>
        <source>%1: není soubor konfigurace, chybný JSON u znaku %2</source>
        <translation>%1: not a configuration file, invalid JSON at character %2</translation>
    </message>
    <message>
        <source>%1: soubor konfigurace musí být jeden objekt JSON</source>
        <translation>%1: a configuration file must be one JSON object</translation>
    </message>
    <message>
        <source>%1: chybí klíč %2 (%3)</source>
        <translation>%1: the key %2 is missing (%3)</translation>
    </message>
    <message>
        <source>%1: neznámý klíč %2; klíče hodnot: %3</source>
        <translation>%1: unknown key %2; value keys: %3</translation>
    </message>
    <message>
        <source>%1: klíč %2 musí být %3, ne %4</source>
        <translation>%1: the key %2 must be %3, not %4</translation>
    </message>
    <message>
        <source>%1: klíč %2 = %3 je mimo rozsah %4 až %5</source>
        <translation>%1: the key %2 = %3 is outside the range %4 to %5</translation>
    </message>
    <message>
        <source>%1: %2 není KLÍČ=HODNOTA; klíče: %3</source>
        <translation>%1: %2 is not KEY=VALUE; keys: %3</translation>
    </message>
    <message>
        <source>Konfigurace KV8 (*.json);;Všechny soubory (*)</source>
        <translation>KV8 configuration (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>true/false, ano/ne, yes/no nebo 1/0</source>
        <translation>true/false, ano/ne, yes/no or 1/0</translation>
    </message>
    <message>
        <source>soubor nebo složka neexistuje</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>přístup odepřen</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>je to složka, ne soubor</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>část cesty není složka</source>
        <translation>part of the path is not a folder</translation>
    </message>
    <message>
        <source>používá ho jiný program</source>
        <translation>another program is using it</translation>
    </message>
    <message>
        <source>systém souborů je jen pro čtení</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>na disku není místo</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>Záznam operací %1 nelze zapsat: %2</source>
        <translation>The record of operations %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Přenos nebyl spuštěn.</source>
        <translation>The transfer was not started.</translation>
    </message>
    <message>
        <source>Záznam komunikace (*.trace);;Všechny soubory (*)</source>
        <translation>Line traces (*.trace);;All files (*)</translation>
    </message>
    <message>
        <source>Záznam komunikace %1 nelze zapsat: %2. Přenos pokračuje bez záznamu.</source>
        <translation>The line trace %1 cannot be written: %2. The transfer goes on without it.</translation>
    </message>
    <message>
        <source>soubor: %1
nahraje se %2 s zvuku</source>
        <translation>file: %1
%2 s of sound will be uploaded</translation>
    </message>
    <message>
        <source>Není načten žádný zvukový soubor: zvuk v modulu bude nahrazen tichem.</source>
        <translation>No sound file is loaded: the module&apos;s sound will be replaced by silence.</translation>
    </message>
    <message>
        <source>Přenos s modulem ještě běží. Přerušit ho a ukončit program?</source>
        <translation>A transfer with the module is still running. Stop it and quit the program?</translation>
    </message>
    <message>
        <source>Zvuk v modulu zůstane neúplný, dokud ho znovu nenahrajete.</source>
        <translation>The module&apos;s sound stays incomplete until you upload it again.</translation>
    </message>
    <message>
        <source>Modul může zůstat s částí nové konfigurace.</source>
        <translation>The module may be left with part of the new configuration.</translation>
    </message>
    <message>
        <source>Převodník odpojen: %1</source>
        <translation>Adapter unplugged: %1</translation>
    </message>
    <message>
        <source>Port se otevře znovu, až převodník připojíte</source>
        <translation>The port opens again once you plug the adapter back in</translation>
    </message>
    <message>
        <source>Převodník znovu připojen, port otevřen: %1</source>
        <translation>Adapter plugged in again, port open: %1</translation>
    </message>
    <message>
        <source>Příčina: modul neodpověděl na adresu %1 ani na třetí pokus.</source>
        <translation>Cause: the module did not answer at address %1, not even on the third try.</translation>
    </message>
    <message>
        <source>Příčina: odpovědi modulu na adresu %1 byly i po třech pokusech poškozené.</source>
        <translation>Cause: the module&apos;s replies at address %1 were spoiled on all three tries.</translation>
    </message>
    <message>
        <source>Příčina: dvě čtení adresy %1 daly různé hodnoty.</source>
        <translation>Cause: two reads of address %1 gave different values.</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>ano</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>ne</source>
        <translation>no</translation>
    </message>
    <message>
        <source>bajt %1</source>
        <translation>byte %1</translation>
    </message>
    <message>
        <source>%1 zapsáno %2, modul drží %3</source>
        <translation>%1 written %2, the module holds %3</translation>
    </message>
    <message>
        <source>adresa %1 drží %2</source>
        <translation>address %1 holds %2</translation>
    </message>
    <message>
        <source>Příčina: kontrola našla v modulu jiné hodnoty: %1.</source>
        <translation>Cause: the check found other values in the module: %1.</translation>
    </message>
    <message>
        <source>Přerušit</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>V modulu se nic nezměnilo.</source>
        <translation>Nothing changed in the module.</translation>
    </message>
    <message>
        <source>Modul může držet část nové konfigurace; načtěte ji z modulu, abyste viděli, co drží.</source>
        <translation>The module may hold part of the new configuration; read it from the module to see what it holds.</translation>
    </message>
    <message>
        <source>Zvuk v modulu je neúplný; nahrajte ho znovu.</source>
        <translation>The module&apos;s sound is incomplete; upload it again.</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>zbývá %1:%2</source>
        <translation>%1:%2 left</translation>
    </message>
    <message>
        <source>zařízení neexistuje</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>Žádný port není otevřen: %1 – %2</source>
        <translation>No port open: %1 – %2</translation>
    </message>
    <message>
        <source>verze modulu: %1</source>
        <translation>module version: %1</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>žádná odpověď na %1</source>
        <translation>no answer on %1</translation>
    </message>
    <message>
        <source>žádná odpověď na %1 (%2)</source>
        <translation>no answer on %1 (%2)</translation>
    </message>
    <message>
        <source>Konfigurace načtena</source>
        <translation>Configuration read</translation>
    </message>
    <message>
        <source>Chyba čtení konfigurace</source>
        <translation>Configuration read failed</translation>
    </message>
    <message>
        <source>Konfigurace zapsána</source>
        <translation>Configuration written</translation>
    </message>
    <message>
        <source>Chyba zápisu konfigurace</source>
        <translation>Configuration write failed</translation>
    </message>
    <message>
        <source>Modul drží jiné hodnoty, než byly zapsány</source>
        <translation>The module holds other values than were written</translation>
    </message>
    <message>
        <source>Zvuk nahrán</source>
        <translation>Sound uploaded</translation>
    </message>
    <message>
        <source>Chyba nahrávání zvuku</source>
        <translation>Sound upload failed</translation>
    </message>
    <message>
        <source>Verze modulu zjištěna</source>
        <translation>Module version found</translation>
    </message>
    <message>
        <source>Test zvuku: povel odeslán</source>
        <translation>Sound test: command sent</translation>
    </message>
    <message>
        <source>Zjistí verzi modulu (%1)</source>
        <translation>Asks the module for its version (%1)</translation>
    </message>
    <message>
        <source>zvuk: %1</source>
        <translation>sound: %1</translation>
    </message>
    <message>
        <source>%1: %2 je mimo rozsah %3 až %4, platí %5</source>
        <translation>%1: %2 is outside the range %3 to %4, %5 is used</translation>
    </message>
    <message>
        <source>rozsah %1 až %2 s</source>
        <translation>range %1 to %2 s</translation>
    </message>
    <message>
        <source>Sériový port v systému: %1.
Zvolte ho v nabídce Přenos → Nastavení RS232.</source>
        <translation>Serial port on this system: %1.
Choose it in the menu Transfer → RS232 settings.</translation>
    </message>
    <message>
        <source>Sériové porty v systému: %1.
Zvolte jeden z nich v nabídce Přenos → Nastavení RS232.</source>
        <translation>Serial ports on this system: %1.
Choose one of them in the menu Transfer → RS232 settings.</translation>
    </message>
    <message>
        <source>&amp;Přehrát zvuk</source>
        <translation>&amp;Play sound</translation>
    </message>
    <message>
        <source>&amp;Rychlý přenos</source>
        <translation>&amp;Fast transfer</translation>
    </message>
    <message>
        <source>Záznam &amp;komunikace…</source>
        <translation>&amp;Line trace…</translation>
    </message>
    <message>
        <source>%1 %2 s → %3 s</source>
        <translation>%1 %2 s → %3 s</translation>
    </message>
    <message>
        <source>Modul drží hodnoty mimo rozsah, okno ukazuje nejbližší meze: %1</source>
        <translation>The module holds values outside their ranges; the window shows the nearest bounds: %1</translation>
    </message>
    <message>
        <source>Zvukový soubor %1 je poškozený nebo předčasně končí.</source>
        <translation>Sound file %1 is damaged or ends early.</translation>
    </message>
    <message>
        <source>(podrobnosti: %1)</source>
        <translation>(details: %1)</translation>
    </message>
    <message>
        <source>Zvukový soubor %1 nelze přečíst: %2</source>
        <translation>Sound file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Soubor má víc zvuku, než pojme paměť modulu: nahraje se jeho prvních %1 s, zbytek se vynechá.</source>
        <translation>The file holds more sound than the module&apos;s memory: its first %1 s go up, the rest is left out.</translation>
    </message>
    <message>
        <source>Soubor má %1 s zvuku, paměť modulu pojme %2 s: nahraje se prvních %2 s, zbylých %3 s se vynechá.</source>
        <translation>The file holds %1 s of sound, the module&apos;s memory %2 s: the first %2 s go up, the remaining %3 s are left out.</translation>
    </message>
    <message>
        <source>Zvuk je úplné ticho: modul by na přejezdu nehrál nic.</source>
        <translation>The sound is complete silence: the module would play nothing at the crossing.</translation>
    </message>
    <message>
        <source>Zvuk je téměř tichý: jeho nejhlasitější místo je %1 dB pod plným rozsahem (hranice je %2 dB); modul by na přejezdu nebyl slyšet.</source>
        <translation>The sound is nearly silent: its loudest part is %1 dB below full scale (the limit is %2 dB); the module would not be heard at the crossing.</translation>
    </message>
    <message>
        <source>seznam</source>
        <translation>a list</translation>
    </message>
</context>
</TS>
