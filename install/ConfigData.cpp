// ConfigData.cpp: the built-in configuration text, in the format Configuration::parse reads.
//
// Each entry is a header ("<interpreter type> <key>"), its value lines, and a "%%" line whose
// rest describes the next entry. Lines that begin with '#' are comments and belong to no
// value. References between at-signs are resolved for the target host when a value is fetched;
// names between percent signs in SetAttrs are filled by the registration step.
#include "install/ConfigData.h"

namespace {

// The identity entry maps each interpreter type to a pattern that is looked for in the output of
// the uname entry. Because the first match wins, solaris2-ix86 must stay above solaris2: for the
// sample "SunOS sparky 5.5.1 … i86pc i386 i86pc", the solaris2 pattern would match too. A type may
// appear on several lines (sunos4, dgux5-ix86) to accept different outputs. This piece stops
// partway through the list, and the next piece continues the same entry.
const char piece1[] =
    R"cfg(# Built-in configuration of the server installer: platform commands, scripts and defaults.
generic identity
# Each line: interpreter type=expression searched in the output of @uname@; first match wins.
# Sample outputs of the identification command:
# AIX dolphin 2 3 000123456700
# HP-UX hpbox A.09.05 A 9000/735 2011345678 two-user license
# SunOS sparky 5.5.1 Generic_103640-08 i86pc i386 i86pc
# IRIX indy 5.3 11091812 IP22 mips
# OSF1 alphie V3.2 148 alpha
aix3-r2=^AIX [-A-Za-z0-9_+.]+ 2 3
aix4-r1=^AIX [-A-Za-z0-9_+.]+ 1 4
hpux9=^HP-UX.*[A-Z]\.09\.[0-9][0-9] [A-Z] 9000/
hpux10=^HP-UX.*[A-Z]\.10\.[0-9][0-9] [A-Z] 9000/
sunos4=^SunOS [-A-Za-z0-9_+.]+ 4[.]1
sunos4=^CSROS.*
solaris2-ix86=^SunOS [-A-Za-z0-9_+.]+ 5[.][5-9] [-A-Za-z0-9_+.]+ i86pc i386 i86pc
solaris2=^SunOS [-A-Za-z0-9_+.]+ 5[.]
sysv4-att=.* RELEASE 02
sysv4-att30=.* RELEASE 03
dgux5=^dgux.*mc88
dgux5-ix86=^dgux.*Pentium
dgux5-ix86=^dgux.*I486
sysv4-m88k=^.* m88k 
)cfg";

// Next to each generic value, entries named by an interpreter type give the value for hosts of
// that type. The gzip entry has no value lines. Each dfSequence entry flattens df's output with
// echo, so an entry that df wraps onto two lines is read as one, then picks that platform's
// fields. For example, the generic entry, given "/dev/sd0a 100 40 60 40% /" in /x, prints
// "DF_DATA#/x#/dev/sd0a#60:1k#/". The piece ends by opening probeForInstall's brace group and
// turning on set -f. This must happen before trust_path_function, which splits listings into
// words.
const char piece2[] = R"cfg(uw2-ix86=^.* 4[.]2MP 2[.]1.* i386.*
osf-axp=^OSF1.*V[23][.][0-9].* alpha
mips-irix5=^IRIX.* 5.* mips
mips-irix5=^IRIX.* 6.*
nextstep3-ix86=.*NeXT.*
u6000_svr4mp=.* 4.0 2
w32-ix86=^Windows_NT
sequent=^DYNIX
esix4=^.* 4\.0 4\.1.* i386 386
mips-reliant=dcosx
mips-reliant=RM400
mips-reliant=RM600
mips-reliant=NILE
mips-reliant=RM1000
%% canned database region number
generic CannedRN
2099999999
%% the shell that runs generated commands and scripts
generic Shell
/bin/sh
%%
hpux9 Shell
/bin/posix/sh
%%
hpux10 Shell
/usr/bin/sh
%%
w32-ix86 Shell
sh
%% the file-package engine
generic fpengine
fpdrive
%%
w32-ix86 fpengine
fpdrive.exe
%% options of the file-package engine for unpacking
generic unpackOptions
-u
%% raise the file-size limit for unpacking
u6000_svr4mp unpackOptions
-u -F
%% compress and decompress program
generic gzip
%% prefix of every command sent to a host
generic defaultPath
PATH="/bin:/usr/bin:/usr/ucb:$PATH"; umask 022
%% create $MDIR with its missing parents
generic mkdirCommand
/bin/mkdir -p $MDIR
%%
w32-ix86 mkdirCommand
mkdir -p $MDIR
%%
nextstep3-ix86 mkdirCommand
/bin/mkdirs $MDIR
%% mkdir -p does not work properly here
hpux9 mkdirCommand
(P=`expr "$MDIR" : '\(/\)'`;IFS=/;set -- $MDIR;for C in $*;do P="$P$C";if [ -n "$P" ] && [ ! -d "$P" ];then mkdir "$P";fi;P="$P/";done)
%% mkdir -p does not work properly here
hpux10 mkdirCommand
(P=`expr "$MDIR" : '\(/\)'`;IFS=/;set -- $MDIR;for C in $*;do P="$P$C";if [ -n "$P" ] && [ ! -d "$P" ];then mkdir "$P";fi;P="$P/";done)
%% prints what identifies the host's platform
generic uname
cat /etc/.relid || uname -a || /usr/bin/hostinfo || echo FAILED
%% disk record of the current directory: DF_DATA#dir#device#kbytes free:1k#mount point
generic dfSequence
RWD=`/bin/pwd`;echo `df -k . | tail +2` | (read a b c d e f;echo "DF_DATA#$RWD#$a#$d:1k#$f")
%%
sunos4 dfSequence
RWD=`/bin/pwd`;echo `df . | tail +2` | (read a b c d e f;echo "DF_DATA#$RWD#$a#$d:1k#$f")
%%
nextstep3-ix86 dfSequence
RWD=`/bin/pwd`;echo `df . | tail +2` | (read a b c d e f;echo "DF_DATA#$RWD#$a#$d:1k#$f")
%%
aix3-r2 dfSequence
RWD=`/bin/pwd`;echo `df . | tail +2` | (read a b c d e f g;echo "DF_DATA#$RWD#$a#$c:1k#$g")
%%
aix4-r1 dfSequence
RWD=`/bin/pwd`;echo `df -k . | tail +2` | (read a b c d e f g;echo "DF_DATA#$RWD#$a#$c:1k#$g")
%%
mips-irix5 dfSequence
RWD=`/bin/pwd`;echo `df -k . | tail +2` | (read a b c d e f g;echo "DF_DATA#$RWD#$a#$e:1k#$g")
%%
osf-axp dfSequence
RWD=`/bin/pwd`;echo `df -k . | tail +2` | (read a b c d e f;a=`echo $a | tr '#' '/'`;echo "DF_DATA#$RWD#$a#$d:1k#$f")
%%
dgux5 dfSequence
RWD=`/bin/pwd`;echo `df -k . | tail +2` | (read a b c d e f;ff=`grep "^$a " /etc/mnttab | awk '{print $2}'`;echo "DF_DATA#$RWD#$a#$d:1k#$ff")
%%
dgux5-ix86 dfSequence
RWD=`/bin/pwd`;echo `df -k . | tail +2` | (read a b c d e f;ff=`grep "^$a " /etc/mnttab | awk '{print $2}'`;echo "DF_DATA#$RWD#$a#$d:1k#$ff")
%%
hpux9 dfSequence
RWD=`/bin/pwd`;echo `bdf . | tail +2` | (if read a b c d e f;then if [ "$a" = "AFS" ];then echo "DF_DATA#$RWD#$a#$b:1k#$e";else dd=`df -f $f | awk '{if($3=="):")print $4;else print $3}'`;echo "DF_DATA#$RWD#$a#$dd:1k#$f";fi;else echo "DF_DATA#FAILED";fi)
%%
hpux10 dfSequence
RWD=`/bin/pwd`;echo `bdf . | tail +2` | (if read a b c d e f;then if [ "$a" = "AFS" ];then echo "DF_DATA#$RWD#$a#$b:1k#$e";else dd=`df -f $f | awk '{if($3=="):")print $4;else print $3}'`;echo "DF_DATA#$RWD#$a#$dd:1k#$f";fi;else echo "DF_DATA#FAILED";fi)
%%
w32-ix86 dfSequence
RWD=$ADP;echo "DF_DATA#$RWD#$RWD#`df $RWD | tail +2 | awk '{if(NF>5&&int($4)>0)print $4;else print -1;}'`:1k#$ADP"
%% extract a tar stream from standard input into the current directory
generic tarExtractCommand
/bin/dd obs=20b | /bin/tar -xbf 20 -
%%
sequent tarExtractCommand
/bin/dd obs=20b | /bin/tar -xfb - 20
%%
aix3-r2 tarExtractCommand
/bin/dd obs=20b | /bin/tar -x -b20 -f-
%%
aix4-r1 tarExtractCommand
/bin/dd obs=20b | /bin/tar -x -b20 -f-
%%
osf-axp tarExtractCommand
/bin/dd obs=20b | /bin/tar xbf 20 -
%%
w32-ix86 tarExtractCommand
dd obs=20b | tar -xbf 20 -
%% an echo that is not the shell's own
generic nonBuiltinEcho
/bin/echo
%%
w32-ix86 nonBuiltinEcho
echo.exe
%% the scouting script: reads "type dir archpart installedfile" lines, one status line each
generic probeForInstall
# $PFN is the probe-file prefix and $HN the scouting host; both are set by the caller.
# Each directory this scout makes is reported ("CREATED:" type ":" directory, by the path the
# type names, deepest first, before the type's status line), so that the clean-up can remove
# it again while still empty.
# A location that another user could change is refused before anything is written there:
# "UNSAFE:" type ":" reason ":" the component of its path that is to blame. Its path is walked
# once, from /, and what is missing on it is made on the way, one directory at a time, each in
# a parent that has just passed the walk; the claim comes after the walk. A refusal after
# directories were made for the location is followed by "LEFT:" type ":" directory ":" where
# for each of them (the directory by the path the type names, and where it was made, without
# links): they stay where they are.
{
# Nothing here wants file-name patterns: a listed name is never expanded.
set -f
)cfg";

} // namespace

// The path walk that the scout runs before it writes into a location, and the registration
// runs for the locations whose programs and libraries it uses.
extern const char trust_path_function[] = R"cfg(NLC='
'
TI="$IFS"
# Besides root, the walk trusts the user it runs as (TO): a run as another user installs into
# what that user owns. Only root when the user cannot be told.
TO=`id -u 2>/dev/null`
case "$TO" in ""|*[!0-9]*) TO=0;; esac
# The walk reads listings as ls writes them without a time style of the user's.
unset TIME_STYLE
# The groups found to hold no user but root and TO, each between blanks.
TGOK=" "
# trustGroup leaves TW empty when no user but root and TO can be in the group with the number
# $1: no other user is listed as its member, and it is no other user's primary group (as getent
# tells, or /etc/group and /etc/passwd where there is no getent); otherwise TW is the group's
# name (its number when it has none).
trustGroup() {
TW=""
case "$TGOK" in *" $1 "*) return;; esac
TGG="$1";TGN="$1";TGL=`getent group "$1" 2>/dev/null`;TGP=`getent passwd 2>/dev/null`
if [ -z "$TGP" ];then
TGL=""
if [ -r /etc/group ];then
while IFS=: read -r TGA TGB TGC TGD;do if [ "$TGC" = "$TGG" ];then TGL="$TGA:$TGB:$TGC:$TGD";fi;done </etc/group
fi
if [ -r /etc/passwd ];then
while IFS= read -r TGA;do TGP="$TGP$TGA$NLC";done </etc/passwd
fi
fi
TGM=""
case "$TGL" in *:*:*:*) TGN="${TGL%%:*}";TGM="${TGL##*:}";; esac
# TGK: the names of root and TO, between commas.
TGK=","
IFS="$NLC"
for TGA in $TGP
do
IFS=:;set -- $TGA;IFS="$NLC"
case "$3" in
0|"$TO") TGK="$TGK$1,";;
*) if [ "$4" = "$TGG" ];then TW="$TGN";fi;;
esac
done
IFS=,
for TGA in $TGM;do case "$TGK" in *",$TGA,"*) ;; *) TW="$TGN";; esac;done
IFS="$TI"
if [ -z "$TW" ];then TGOK="$TGOK$TGG ";fi
}
# trustAcl judges the access control list of UP, whose group is $1, as getfacl shows it: UW is
# ACL=entry (its kind and qualifier, "/" in place of ":") when the entry lets a user other than
# root and TO write UP after the mask: a named user, or a named or the owning group that another
# user can be in (trustGroup). The defaults ("default:") that what is made in UP inherits are
# judged alike, and so is their entry for every user. UW is ACL when the list cannot be read
# (getfacl is missing or fails), ACLKIND when getfacl shows nothing beyond the mode (a list of
# another kind), and ACLENTRY=entry for an entry of a kind it does not know that may write.
trustAcl() {
TQG="$1";TQM=rwx;TQD=rwx;TQX=""
if ! TQL=`getfacl -cn "$UP" 2>/dev/null`;then UW=ACL;return;fi
IFS="$NLC"
for TQA in $TQL
do
case "$TQA" in
mask::*) TQM="${TQA#mask::}";TQX=1;;
default:mask::*) TQD="${TQA#default:mask::}";TQX=1;;
default:*) TQX=1;;
esac
done
if [ -z "$TQX" ];then UW=ACLKIND;fi
for TQA in $TQL
do
if [ -n "$UW" ];then break;fi
TQK="$TQM";TQP=""
case "$TQA" in default:*) TQA="${TQA#default:}";TQK="$TQD";TQP=default/;; esac
IFS=:;set -- $TQA;IFS="$NLC"
case "$3" in ?w*) ;; *) continue;; esac
case "$1:$2" in
user:|user:0|"user:$TO"|mask:) ;;
other:) UW="ACL=${TQP}other";;
user:*) case "$TQK" in ?w*) UW="ACL=${TQP}user/$2";; esac;;
group:*) case "$TQK" in ?w*) trustGroup "${2:-$TQG}";if [ -n "$TW" ];then UW="ACL=${TQP}group/$TW";fi;; esac;;
*) UW="ACLENTRY=${TQP}$1/$2";;
esac
done
IFS="$TI"
}
# trustEntry lists UP on its own: TL is its entry, with every newline in it (of a name or a
# target that holds one, also at its end), or empty when ls lists nothing.
trustEntry() {
TL=`LC_ALL=C ls -ldn "$UP" 2>/dev/null;echo .`;TL="${TL%.}";TL="${TL%"$NLC"}"
}
# trustPath walks the path CP from / as the kernel resolves it, following symbolic links. UW
# stays empty when only root and TO could change any component on the way; otherwise UP is the
# component to blame and UW the reason: OWNER=uid (owned by a user other than root and TO),
# WRITABLE (every user may write it and it has no sticky bit), GROUP=group (its group may write
# it, and a user other than root and TO can be in that group), LINK (a link in a directory that
# has the sticky bit or that its group or every user may write, owned neither by root, TO nor
# that directory's owner), UNREADABLE (its listing cannot be read or given whole: a name or a
# link's target that holds a newline; or links lead on too long), KIND (neither a directory, a
# link nor a regular file: nothing the walk can follow), TARGET (UP is a link whose target was
# missing when it was read), VANISHED (a component missing from its listing was there when it
# was tested; or, when TS is set, a component is missing although the caller found the whole
# path there). A component whose listing marks an access control list ("+" after the mode,
# whose group bits are then the list's mask) is judged by trustAcl in place of its group:
# ACL=entry, ACL, ACLKIND or ACLENTRY=entry.
# A component missing from its listing ends the walk, unless TMK is set: then a component that
# the path itself names (not one that a link's target names) is made with mkdir, which fails on
# anything already there, in its parent, a directory that has just passed the walk; whatever
# stands there then is walked on. TMADE lists the directories this walk made, the last made
# first, one a line: the path that CP names ("the named path"), a blank, and the path where it
# was made, without links.
# TE is set when the walk reached the end of the path, TD is the last directory reached (without
# links), TM its mode, TU its owner, and TY is d when the last component was a directory.
# The components ahead are listed by one ls (TB, the listing; TBA, the paths it lists) from UP
# along the rest of the path up to a "..", and again after a link or a directory made.
trustPath() {
UW="";UP="/";TD="/";TM="";TU="";TN=0;TK=0;TF=0;TA="";TE="";TY="";TMADE="";TMT="";TBA="";TB=""
TR="${CP#"${CP%%[!/]*}"}"
while :
do
if [ -z "$TBA" ] || [ "$UP" != "${TBA%%"$NLC"*}" ];then
set -- "$UP";TP="$UP";TBA="$UP$NLC"
IFS=/
for TW in $TR
do
case "$TW" in ""|.) continue;; ..) break;; esac
if [ "$TP" = / ];then TP="/$TW";else TP="$TP/$TW";fi
set -- "$@" "$TP";TBA="$TBA$TP$NLC"
done
IFS="$TI"
TB=`LC_ALL=C ls -ldn "$@" 2>/dev/null`
TB="$TB$NLC"
fi
TBA="${TBA#*"$NLC"}"
# The first line left names UP when it is the line of a link to UP or ends with UP after the
# eight fields before the name. No line left: UP was missing when it was listed. Another line:
# UP is listed again on its own.
TL="";TW="${TB%%"$NLC"*}";TH=""
case "$TW" in
l*" $UP -> "*) TH="${TW%%" $UP -> "*}";;
*" $UP") TH="${TW%" $UP"}";;
esac
if [ -n "$TH" ];then set -- $TH;if [ $# != 8 ];then TH="";fi;fi
if [ -n "$TH" ];then
TL="$TW";TB="${TB#*"$NLC"}"
elif [ -n "${TB%"$NLC"}" ];then
trustEntry;TB="$NLC";TBA=""
fi
if [ -z "$TL" ];then
if [ -h "$UP" ] || [ -e "$UP" ];then
# There, though missing from its listing: it has changed meanwhile, unless it cannot be listed.
if [ -n "`ls -ldn "$UP" 2>/dev/null`" ];then UW=VANISHED;else UW=UNREADABLE;fi
break
fi
if [ $TF = 1 ];then UW=TARGET;UP="$TA";break;fi
if [ -n "$TMK" ] && [ "$TMT" != "$UP" ];then
TMT="$UP"
if mkdir "$UP" 2>/dev/null;then
# The named path: CP without as many components as the rest of the path holds.
TP="$CP";IFS=/
for TW in $TR;do if [ -n "$TW" ];then TP="${TP%"${TP##*[!/]}"}";TP="${TP%/*}";fi;done
IFS="$TI";TP="${TP%"${TP##*[!/]}"}"
TMADE="${TP:-/} $UP$NLC$TMADE"
fi
TBA="";continue
fi
if [ -n "$TS" ];then UW=VANISHED;fi
break
fi
case "$TL" in *"$NLC"*) UW=UNREADABLE;break;; esac
set -- $TL
case "$1" in
l*)
case "$TM" in ????????w*|?????????[tT]*|?????w*) if [ "$3" != 0 ] && [ "$3" != "$TO" ] && [ "$3" != "$TU" ];then UW=LINK;break;fi;; esac
TN=$((TN+1))
TX="${TL#*" $UP -> "}"
if [ "$TX" = "$TL" ] || [ -z "$TX" ] || [ $TN -gt 40 ];then UW=UNREADABLE;break;fi
# A link's size is the length of its target: a target that the listing cut at a newline is
# shorter. Where the shell counts a character of more than a byte as one, the link is listed
# again on its own, and passes when that listing shows the same target, whole.
if ! [ "${#TX}" -ge "$5" ] 2>/dev/null;then
trustEntry
if [ "${TL#*" $UP -> "}" != "$TX" ];then UW=UNREADABLE;break;fi
fi
# TK counts the components still to come that the targets of links put there.
TA="$UP";IFS=/
for TW in $TX;do case "$TW" in ""|.) ;; *) TK=$((TK+1));; esac;done
IFS="$TI"
case "$TX" in
/*) TW="$TX/$TR";TR="${TW#"${TW%%[!/]*}"}";UP=/;TBA="";continue;;
esac
TR="$TX/$TR";TBA="";;
d*|-*)
if [ "$3" != 0 ] && [ "$3" != "$TO" ];then UW="OWNER=$3";break;fi
case "$1" in
????????w[!tT]*) UW=WRITABLE;break;;
????????w*) ;;
*+) trustAcl "$4";if [ -n "$UW" ];then break;fi;;
?????w*) trustGroup "$4";if [ -n "$TW" ];then UW="GROUP=$TW";break;fi;;
esac
TD="$UP";TM="$1";TU="$3";TY="${1%"${1#?}"}";;
*) UW=KIND;break;;
esac
# The next component of the rest, relative to TD: empty ones and "." are skipped.
TC=""
while [ -z "$TC" ] && [ -n "$TR" ]
do
TC="${TR%%/*}"
case "$TR" in */*) TR="${TR#*/}";; *) TR="";; esac
if [ "$TC" = . ];then TC="";fi
done
TF=0
if [ -n "$TC" ] && [ $TK -gt 0 ];then TF=1;TK=$((TK-1));fi
case "$TC" in
"") TE=1;break;;
..) UP="${TD%/*}";UP="${UP:-/}";;
*) if [ "$TD" = / ];then UP="/$TC";else UP="$TD/$TC";fi;;
esac
done
}
# trustRefusal writes the refusal of the walk just ended for the subject $1 (the scout's type,
# the registration's location number): "UNSAFE:" subject ":" reason ":" component.
trustRefusal() {
printf '%s\n' "UNSAFE:$1:$UW:$UP"
}
)cfg";

namespace {

// The scout's loop reads one "type targetdir archpart installedfile" line at a time, with EMPTY
// meaning no architecture part. Directories are made only when @CreatePaths@ is not 0 or the
// target directory exists. The SHARED test joins UW, TE, TY and TM so that one pattern needs an
// empty UW, a finished walk, a directory and the other-write bit. For example, "1d" followed by TM
// "drwxrwxrwt" puts TM's ninth character, w, after eight wildcards. MADE lists entries not below
// the target directory first, then those below it, each group in TMADE's last-made-first order. A
// missing location with nothing to be made is reported as CREATE_FAILURE.
const char piece2b[] = R"cfg(while read T RD AD IF
do
# ADP is the location directory: the target directory and its architecture part.
ADP="$RD"
if [ "$AD" != "EMPTY" ];then ADP="$RD/$AD";fi
# One walk of the whole path, which makes what is missing on the way (with "create if missing",
# or below a target directory that is there) one directory at a time, each in a parent that has
# just passed the walk, so that nothing is made through another user's directory or link.
CP="$ADP";TS="";TMK=""
if [ "@CreatePaths@" != "0" ] || [ -d "$RD" ];then TMK=1;fi
trustPath
# The location itself is written into by name, so no user but root and TO may write it: a
# directory that every user may write passes on the way (as /tmp does), sticky, but is refused
# as the location (SHARED). One that its group may write the walk has judged already.
case "$UW$TE$TY$TM" in 1d????????w*) UW=SHARED;UP="$TD";; esac
# The directories made for it, the target directory's deepest first, then the architecture
# part's: each line of TMADE is the named path and where it was made.
MADE=""
IFS="$NLC"
for D in $TMADE;do case "${D%% *}" in "$RD"/*) ;; *) MADE="$MADE$D$NLC";; esac;done
for D in $TMADE;do case "${D%% *}" in "$RD"/*) MADE="$MADE$D$NLC";; esac;done
IFS="$TI"
if [ -n "$UW" ];then
trustRefusal "$T"
# What was made stays where it was made: removing it would go through a path that is refused.
IFS="$NLC"
for D in $MADE;do printf '%s\n' "LEFT:$T:${D%% *}:${D#* }";done
IFS="$TI"
continue
fi
if [ -z "$TMK" ];then
echo "CREATE_FAILURE:$T";continue
fi
IFS="$NLC"
for D in $MADE;do echo "CREATED:$T:${D%% *}";done
IFS="$TI"
)cfg";

// The per-line status reads the push marker only if .installed is a directory owned by root or TO
// whose group-write and other-write mode positions are not w. For example, "PUSHED:hostA:sun4" for
// type sun4 is echoed, while a host name that is empty or holds a character outside letters,
// digits and ._- gives INSTALLED. A valid claim by another host is echoed with the type appended.
// A new claim goes to a temporary file named with the shell's PID, created under noclobber, then
// moved over PF after any link there is removed. Only after success does it print GETFROM and run
// dfSequence in the location. The closing brace ends the group opened in piece2, and the Env
// entries that follow export their settings through set -a.
const char piece3[] = R"cfg(if [ -z "$TE" ] || [ "$TY" != d ];then
echo "READONLY:$T"
elif [ -r "$ADP/$IF" ];then
# Installed. The marker file tells which host pushed it: only its first line is read, only
# from a regular file (not a link) in a .installed that is a directory of root's or TO's that
# no other user may write (as the push takes it), and only "PUSHED:" host ":" this type
# counts; anything else is taken as installed by other means.
MF="$ADP/.installed/$PFN$T";ML=""
set -- `LC_ALL=C ls -ldn "$ADP/.installed" 2>/dev/null`
case "$1:$3" in
d????[!w]??[!w]*:0|d????[!w]??[!w]*:"$TO") if [ ! -h "$MF" ] && [ -f "$MF" ];then IFS= read -r ML < "$MF";fi;;
esac
case "$ML" in
"PUSHED::$T"|"PUSHED:"*[!A-Za-z0-9._-]*":$T") echo "INSTALLED:$T";;
"PUSHED:"*":$T") echo "$ML";;
*) echo "INSTALLED:$T";;
esac
else
# Claim the directory unless another host has claimed it first. A claim is the first line
# "GETFROM:" host of a regular file (not a link); anything else in its place, or this host's
# own claim, is no claim. The new claim is written to a fresh file of the directory, through
# the one exclusive open that made it (the shell's noclobber), and renamed into place, so
# nothing is ever written through a link that stands there.
PF="$ADP/$PFN$T";CL=""
if [ -f "$PF" ] && [ ! -h "$PF" ];then IFS= read -r CL < "$PF";fi
case "$CL" in
"GETFROM:"|"GETFROM:$HN"|"GETFROM:"*[!A-Za-z0-9._-]*) CL="";;
"GETFROM:"*) ;;
*) CL="";;
esac
if [ -n "$CL" ];then
echo "$CL:$T"
elif [ -d "$PF" ] && [ ! -h "$PF" ];then
echo "READONLY:$T"
else
TF="$ADP/.$PFN$T.$$"
if { [ ! -e "$TF" ] && [ ! -h "$TF" ] || rm -f "$TF"; } && (set -C;@nonBuiltinEcho@ "GETFROM:$HN" >"$TF") && { [ ! -h "$PF" ] || rm -f "$PF"; } && mv -f "$TF" "$PF";then
echo "GETFROM:$HN:$T"
(cd "$ADP";@dfSequence@)
else
rm -f "$TF";echo "READONLY:$T"
fi
fi
fi
done
}
%% environment of the platform's tools
generic Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH="$BINDIR/bin:$PATH";LD_LIBRARY_PATH="$LIBDIR:$LD_LIBRARY_PATH";orb_port=@Port@
%%
solaris2 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;LD_LIBRARY_PATH=$LIBDIR:/usr/openwin/lib:$LD_LIBRARY_PATH;orb_port=@Port@
%%
solaris2-ix86 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;LD_LIBRARY_PATH=$LIBDIR:/usr/openwin/lib:/usr/dt/lib:$LD_LIBRARY_PATH;orb_port=@Port@
%%
hpux9 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;SHLIB_PATH=$LIBDIR:$SHLIB_PATH;orb_port=@Port@
%%
hpux10 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;SHLIB_PATH=$LIBDIR:$SHLIB_PATH;orb_port=@Port@
%%
aix3-r2 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;LIBPATH=$LIBDIR:/usr/lib:$LIBPATH;orb_port=@Port@
%%
aix4-r1 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;LIBPATH=$LIBDIR:/usr/lib:$LIBPATH;orb_port=@Port@
%%
esix4 Env
set -a;BINDIR=@BIN@;LIBDIR=@LIB@;PATH=$BINDIR/bin:$PATH;LD_LIBRARY_PATH=$LIBDIR:/usr/X386/lib:$LD_LIBRARY_PATH;orb_port=@Port@
)cfg";

// Each SetAttrs script first expands @Env@, which puts BINDIR/bin at the front of PATH, where
// nsfind and objinvoke are looked up. The here-documents use quoted delimiters, so $, backquotes
// and backslashes in the filled-in %…% text reach objinvoke unchanged. sed removes a leading X
// from each data line. If nsfind returns nothing, the script writes to standard error and exits
// with 1 before "Finished" is printed. The esix4 variant sends "cdrom" in place of @Arch@ and
// makes no NameRegistry update.
const char piece4[] = R"cfg(%% registers the installation with the new server's object database
generic SetAttrs
BINP=@BIN@/bin;@Env@
DBD=@ZEVDB@
BASE=0.0.0
IO=`nsfind Installation`
if [ -n "$IO" ]
then
objinvoke $IO _set_revision '"%revision%"'
objinvoke $IO _set_patches '{0}'
objinvoke $IO _set_media <<'EOF'
{ "@Arch@" "@HostName@" "@CDROM@" }
EOF
(sed 's/^X//' | objinvoke $IO _set_data) <<'EOF'
{"
%Variables%
"}
EOF
objinvoke $IO _set_catalog <<'EOF'
"%Catalog%"
EOF
objinvoke $IO _set_locations <<'EOF'
%Locations%
EOF
QRL=`nsfind NameRegistry`
objinvoke $QRL set_values '"distinguished" { 1 { '$IO' "Installation" {{ KRX_Types::_sequence_string_StringList } { %number_patch_aliases% %patch_aliases% }}}}'
  # objinvoke $IO install_information
else
echo "No installation object was found: nothing was registered." >&2
exit 1
fi
echo "Finished registering install information."
%% the name registry cannot be updated here
esix4 SetAttrs
BINP=@BIN@/bin;@Env@
DBD=@ZEVDB@
BASE=0.0.0
IO=`nsfind Installation`
if [ -n "$IO" ]
then
  objinvoke $IO _set_revision '"%revision%"'
  objinvoke $IO _set_patches '{0}'
  objinvoke $IO _set_media <<'ENDHERE'
{ "cdrom" "@HostName@" "@CDROM@" }
ENDHERE
  (sed 's/^X//' | objinvoke $IO _set_data) <<'ENDHERE'
{"
%Variables%
"}
ENDHERE
  objinvoke $IO _set_catalog <<'ENDHERE'
"%Catalog%"
ENDHERE
  objinvoke $IO _set_locations <<'ENDHERE'
%Locations%
ENDHERE
  # objinvoke $IO install_information
else
  echo "No installation object was found: nothing was registered." >&2
  exit 1
fi
  echo "Finished registering install information."

)cfg";

// Plain defaults follow. TransferLog refers to @TmpDir@, so a different TmpDir moves the log with
// it. The generic FPPrefix holds every keyword on one line, while w32-ix86 keeps only its own. The
// final "%%" line closes FPPrefix's value with a separator, as every earlier entry is closed.
const char piece5[] = R"cfg(%% ignore a lack of disk space (anything but NO)
generic IgnoreFree
NO
%% temporary directory on the hosts
generic TmpDir
/tmp
%% transfer log
generic TransferLog
@TmpDir@/kestal.transfer.log
%% print a file
generic Cat
/bin/cat
%%
w32-ix86 Cat
cat
%% local file into which the environment is written
generic TransferEnvFile
TransferEnv
%% add clients inside a transaction
generic ClientAddNoTrans
YES
%% fault in new variables
generic FaultIn26GA
didit
%% 0 lets the platform's configuration generate its own region numbers
generic RegionNumber
0
%% file-package keyword that names the install path on the platform
generic FilePackPathPrefix
unix_platform_prefix
%%
win95 FilePackPathPrefix
win95_platform_prefix
%%
nt FilePackPathPrefix
nt_platform_prefix
%%
netware FilePackPathPrefix
netware_platform_prefix
%%
dos FilePackPathPrefix
dos_platform_prefix
%%
windows FilePackPathPrefix
windows_platform_prefix
%%
os2 FilePackPathPrefix
os2_platform_prefix
%% every platform's install path keyword
generic FPPrefix
unix_platform_prefix win95_platform_prefix nt_platform_prefix netware_platform_prefix dos_platform_prefix win_platform_prefix os2_platform_prefix 
%%
w32-ix86 FPPrefix
nt_platform_prefix
%% this must be here!!!
)cfg";

} // namespace

// The order is part of the script. trust_path_function sits between piece2 and piece2b, so its
// functions are defined inside probeForInstall's brace group, after set -f and before the loop
// that calls trustPath. nullptr ends the list. trust_path_function alone has external linkage,
// through the header, so that code outside this file can use it too.
const char* const config_data[] = {piece1, piece2, trust_path_function, piece2b, piece3, piece4,
                                   piece5, nullptr};
