Function Build(n)
    Dim i, s
    s = ""
    For i = 1 To n
        s = s & CStr(i) & ","
    Next
    Build = Len(s)
End Function
WScript.Echo Build(1000000)
