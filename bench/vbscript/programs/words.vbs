Function CountWords(n)
    Dim counts, k, seed, w
    Set counts = CreateObject("Scripting.Dictionary")
    seed = 7
    For k = 1 To n
        seed = (seed * 1103 + 12345) Mod 65536
        w = "w" & (seed Mod 5000)
        If counts.Exists(w) Then
            counts(w) = counts(w) + 1
        Else
            counts.Add w, 1
        End If
    Next
    CountWords = counts.Count
End Function
WScript.Echo CountWords(1000000)
