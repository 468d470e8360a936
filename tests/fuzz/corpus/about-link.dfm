object FormaOProgramie: TFormaOProgramie
  ClientWidth = 317
  object Hiperlacze1: THiperlacze
    Cursor = crHandPoint
    ColorActive = clBlue
    ColorNotActive = clBlack
    HREF = 'https://tavelo.org/'
    Underline = True
    Font.Charset = EASTEUROPE_CHARSET
    OnMouseDown = LinkPress
  end
  object Label4: TLabel
    AutoSize = True
    WordWrap = True
    Width = 40
    Caption = 'a b c d e f g h i j k l m n o p'
  end
end
