# bash completion for kestrune-receipt, receipt-window, docweave and sealwright.
# Installed once per command name (bash-completion loads completions/<command> on first use);
# each copy registers all four.

_kestrune_receipt() {
    local cur prev
    _init_completion || return
    case $prev in
        --request) _filedir json; return ;;
        --out) _filedir '@(csv|xlsx)'; return ;;
        --pdfs) _filedir zip; return ;;
        --backup | --restore) _filedir 'tar.zst'; return ;;
        --requests) COMPREPLY=(-); return ;;
        --from | --to | --void | --reason | --reissue) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--request --requests --book --export --from --to --out --pdfs
            --backup --restore --void --reason --reissue --settings --help --version' -- "$cur"))
    elif [[ " ${words[*]} " == *" --request "* ]]; then
        _filedir json
    fi
}

_kestrune_receipt_window() {
    local cur prev
    _init_completion || return
    COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
}

_kestrune_docweave() {
    local cur prev
    _init_completion || return
    case $prev in
        --queue | --records) _filedir '@(json|jsonl|csv)'; return ;;
        --out) _filedir docx; return ;;
        --out-dir) _filedir -d; return ;;
        --image) _filedir '@(png|jpg|jpeg|gif|bmp)'; return ;;
        --abstract | --papn | --title | --rows | --cols | --name | --jobs) return ;;
    esac
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'text table fill merge check --help --version' -- "$cur"))
        return
    fi
    local options
    case ${words[1]} in
        text) options='--everywhere --queue' ;;
        table) options='--abstract --papn --title --image --rows --cols --pdf --out' ;;
        fill) options='--queue --out --pdf --everywhere' ;;
        merge) options='--records --out-dir --name --pdf --jobs --everywhere --resume --help' ;;
        check) options='--queue --range --everywhere' ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir docx
    fi
}

_kestrune_sealwright() {
    local cur prev
    _init_completion || return
    case $prev in
        --private | --public | --key-file) _filedir; return ;;
    esac
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'keygen rsa-encrypt rsa-decrypt aes-encrypt aes-decrypt encrypt
            decrypt --help --version' -- "$cur"))
        return
    fi
    local options
    case ${words[1]} in
        keygen) options='--private --public' ;;
        decrypt) options='--key-file --private' ;;
        rsa-encrypt) options='--public' ;;
        rsa-decrypt) options='--private' ;;
        aes-encrypt | aes-decrypt | encrypt) options='--key-file' ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}

complete -F _kestrune_receipt kestrune-receipt
complete -F _kestrune_receipt_window receipt-window
complete -F _kestrune_docweave docweave
complete -F _kestrune_sealwright sealwright
