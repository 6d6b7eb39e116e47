# fish completion for tidewren-cli
#
# Completes the commands, the options each command takes, the serial ports
# after --port (those `tidewren-cli ports` lists, emulated ones included,
# auto, and the usual serial device names), the delays 1 to 12, file names after
# --output and for restore, the models for set-model, the backups (those
# `tidewren-cli backups` lists) for undo and the commands for help.
# Options may stand before or after the command, and a short option's value
# is completed after a group of them too (-qp). The bash and zsh completions
# offer the same.

# The command and the words after it, one per line, skipping options and
# their values; after "--" every word is one of them.
function __tidewren_cli_words
    set -l skip 0
    set -l ended 0
    for word in (commandline -opc)[2..-1]
        if test $skip -eq 1
            set skip 0
        else if test $ended -eq 0; and string match -q -- '-*' $word
            test "$word" = --; and set ended 1
            string match -qr -- '^(-[xyqvh]*[pdo]|--port|--delay|--output|--prune)$' $word; and set skip 1
        else
            printf '%s\n' $word
        end
    end
end

# Whether the command before the cursor takes the option $argv[1]; until
# there is a command, every option may come.
function __tidewren_cli_takes
    set -l command (__tidewren_cli_words)[1]
    test -z "$command"; and return 0
    switch $argv[1]
        case port delay
            contains -- $command doctor probe set-model read write dives dump restore undo
        case extended
            contains -- $command read write dump
        case output
            contains -- $command dives dump
        case yes
            contains -- $command restore undo
        case no-verify
            contains -- $command write restore undo
        case no-backup
            contains -- $command set-model write restore undo
        case force
            test $command = undo
        case prune
            test $command = backups
        case '*'
            return 1
    end
end

# Whether the word at the cursor is the command ($argv empty), or the first
# argument after the command $argv[1].
function __tidewren_cli_at
    set -l words (__tidewren_cli_words)
    if test (count $argv) -eq 0
        test (count $words) -eq 0
    else
        test (count $words) -eq 1; and test "$words[1]" = $argv[1]
    end
end

# The backups for undo: the names the tool lists, newest first.
function __tidewren_cli_backups
    set -l tool (commandline -opc)[1]
    string match -q -- '*/*' $tool; and test -x $tool; or set tool tidewren-cli  # a path as typed, else the one on $PATH
    command -q -- $tool; or return
    for line in ($tool backups 2>/dev/null)
        string replace -r -- '  .*$' '' $line
    end
end

# The serial ports for --port: the tool's own list, auto, then the usual device names.
function __tidewren_cli_ports
    set -l tool (commandline -opc)[1]
    string match -q -- '*/*' $tool; and test -x $tool; or set tool tidewren-cli  # a path as typed, else the one on $PATH
    set -l ports
    if command -q -- $tool
        for line in ($tool ports 2>/dev/null)
            set line (string replace -r -- '  \(.*$' '' $line)  # the adapter's details
            set line (string replace -r -- ' \(emulated\)$' '' $line)
            test -n "$line"; and set -a ports $line
        end
    end
    set -a ports auto  # the one USB serial adapter, or the one emulator
    for device in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*
        set -a ports $device
    end
    # Each name once; a name also given by the tool stays in its place.
    set -l seen
    for port in $ports
        contains -- $port $seen; or set -a seen $port
    end
    printf '%s\n' $seen
end

complete -c tidewren-cli -f

# The commands, and help's topics.
set -l __tidewren_cli_commands \
    ports 'list the serial ports (emulated ones marked)' \
    doctor "check the cable's set-up (ports, access, drivers, services), with --port the link" \
    probe 'find the interface and name the model at 0x24' \
    set-model 'make the dive computer a vyper (0x0A) or a gekko (0x0D)' \
    read 'show COUNT bytes (1 to 32, default 1) from ADDRESS' \
    write 'write 1 to 32 bytes from ADDRESS on' \
    dives 'download the logged dives as JSON' \
    dump 'download 0x1E-0x4B and 0x53-0x70 as a dump file (JSON)' \
    restore 'upload a dump file, after showing what changes' \
    backups 'list the backups made before each write, newest first' \
    undo 'write the newest backup (or BACKUP) back' \
    help "show the tool's help, or a command's"
for i in (seq 1 2 (count $__tidewren_cli_commands))
    set -l name $__tidewren_cli_commands[$i]
    set -l summary $__tidewren_cli_commands[(math $i + 1)]
    complete -c tidewren-cli -n __tidewren_cli_at -a $name -d $summary
    test $name = help; or complete -c tidewren-cli -n '__tidewren_cli_at help' -a $name -d $summary
end

# The options every command takes.
complete -c tidewren-cli -l json -d 'results as JSON, and a failure as a JSON document too'
complete -c tidewren-cli -s q -l quiet -d 'no status texts and no progress bar'
complete -c tidewren-cli -s v -l trace -d 'trace every packet on standard error'
complete -c tidewren-cli -s h -l help -d "show help (after a command: that command's)"
complete -c tidewren-cli -s V -l version -d 'show the version'

# The options of some commands, with their values.
complete -c tidewren-cli -n '__tidewren_cli_takes port' -s p -l port -x -a '(__tidewren_cli_ports)' \
    -d 'the serial port of the interface cable'
complete -c tidewren-cli -n '__tidewren_cli_takes delay' -s d -l delay -x -a '(seq 1 12)' \
    -d 'communication delay: the pause after each packet is N x 5 + 30 ms'
complete -c tidewren-cli -n '__tidewren_cli_takes extended' -s x -l extended \
    -d 'read, write: every address; dump: the extended form'
complete -c tidewren-cli -n '__tidewren_cli_takes output' -s o -l output -r -F \
    -d 'write to FILE instead of standard output'
complete -c tidewren-cli -n '__tidewren_cli_takes yes' -s y -l yes -d 'restore, undo: write without asking'
complete -c tidewren-cli -n '__tidewren_cli_takes no-verify' -l no-verify -d 'do not read the written bytes back'
complete -c tidewren-cli -n '__tidewren_cli_takes no-backup' -l no-backup -d 'do not back up the bytes about to be written'
complete -c tidewren-cli -n '__tidewren_cli_takes force' -l force -d 'undo: write the backup even if the model code differs'
complete -c tidewren-cli -n '__tidewren_cli_takes prune' -l prune -x -d 'keep the newest N backups, delete the others'

# The arguments.
complete -c tidewren-cli -n '__tidewren_cli_at set-model' -a 'vyper gekko' -d model
complete -c tidewren-cli -n '__tidewren_cli_at restore' -F -d 'dump file'
complete -c tidewren-cli -n '__tidewren_cli_at undo' -a '(__tidewren_cli_backups)' -d backup
